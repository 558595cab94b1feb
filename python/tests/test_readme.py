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


C_MAIN = r"""
#include <stdio.h>
#include <stdlib.h>
#include <zentrova/zentrova.h>
int verify(const uint8_t* pixels, int width, int height, const uint8_t* stored);
static uint8_t* read_pgm(const char* path, int* width, int* height) {
  FILE* file = fopen(path, "rb");
  int maxval;
  uint8_t* pixels;
  if (file == NULL || fscanf(file, "P5 %d %d %d", width, height, &maxval) != 3) return NULL;
  fgetc(file);
  pixels = malloc((size_t)*width * (size_t)*height);
  if (fread(pixels, 1, (size_t)*width * (size_t)*height, file) != (size_t)*width * *height)
    return NULL;
  fclose(file);
  return pixels;
}
int main(int argc, char** argv) {
  int width, height, stored_width, stored_height;
  uint8_t* probe = read_pgm(argv[1], &width, &height);
  uint8_t* stored = read_pgm(argv[2], &stored_width, &stored_height);
  uint8_t feature[ZENTROVA_TEMPLATE_SIZE];
  if (argc != 3 || probe == NULL || stored == NULL ||
      ExtractFeatures(stored, stored_width, stored_height, feature) != ZENTROVA_OK)
    return 2;
  return verify(probe, width, height, feature) ? 0 : 1;
}
"""


def test_the_ten_line_start_in_c_compiles_and_prints_what_it_says(tmp_path):
    import shutil

    import zentrova

    if shutil.which("cc") is None:
        pytest.skip("no C compiler")
    text = (ROOT / "README.md").read_text()
    code = next(b for b in re.findall(r"```c\n(.*?)```", text, flags=re.S) if "int verify(" in b)
    (tmp_path / "start.c").write_text(code)
    (tmp_path / "main.c").write_text(C_MAIN)
    library = zentrova._native.library().zentrova_path
    subprocess.run(["cc", "-std=c99", "-Wall", "-Wextra", "-Werror", f"-I{ROOT / 'include'}",
                    str(tmp_path / "start.c"), str(tmp_path / "main.c"), library,
                    f"-Wl,-rpath,{Path(library).parent}", "-o", str(tmp_path / "start")],
                   check=True, capture_output=True)
    samples = ROOT / "samples"
    done = subprocess.run([str(tmp_path / "start"), str(samples / "finger1_1.pgm"),
                           str(samples / "finger1_2.pgm")], capture_output=True, text=True)
    promise = re.search(r"/\* (.+?) \*/", code.split("printf(")[1]).group(1)
    assert done.returncode == 0 and done.stdout.strip() == promise
