"""The README's Python examples run as printed and print what their comments say."""

import os
import re
import subprocess
import sys
from pathlib import Path

import pytest

from conftest import ROOT
from gallery_fixtures import DATA


def python_blocks():
    text = (ROOT / "README.md").read_text()
    return re.findall(r"```python\n(.*?)```", text, flags=re.S)


def block_with(marker):
    blocks = [b for b in python_blocks() if marker in b]
    assert blocks, f"no Python example with {marker!r} in the README"
    return blocks[0]


def run(code, cwd):
    import zentrova

    package_parent = str(Path(zentrova.__file__).resolve().parents[1])
    env = {**os.environ, "PYTHONPATH": package_parent}
    done = subprocess.run([sys.executable, "-c", code], cwd=cwd, env=env, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stderr
    return done.stdout


def promised(code):
    """The output each `print(...)  # OUTPUT` line's comment promises, up to
    a colon or "e.g." that starts an explanation."""
    lines = []
    for line in code.splitlines():
        match = re.search(r"print\(.*#\s*(.+)$", line)
        if match:
            lines.append(re.split(r":\s| e\.g\.", match.group(1))[0].strip())
    return lines


def test_the_ten_line_start_prints_what_it_says():
    code = block_with("samples/finger")
    out = run(code, ROOT)
    expected = promised(code)
    assert expected
    for text in expected:
        assert text in out, (text, out)


def test_the_fvc_example_prints_what_it_says(tmp_path):
    code = block_with("FVC2002_DB1_B")
    if not (DATA / "FVC2002_DB1_B").is_dir():
        pytest.skip(f"FVC originals not found in {DATA}")
    # The example reads ../shared/data from the repository root.
    code = code.replace('"../shared/data', '"' + str(DATA))
    out = run(code, tmp_path)
    for text in promised(code):
        assert text in out, (text, out)
