"""Shared fixtures: the bundled synthetic sample prints and their templates."""

import os
import pathlib
import sys

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# The module of this source tree, unless the suite checks an installed one
# (./dev test runs it against a pip install in a fresh virtual environment).
INSTALLED = os.environ.get("ZENTROVA_TEST_INSTALLED") == "1"
if not INSTALLED:
    sys.path.insert(0, str(ROOT / "python"))

import zentrova  # noqa: E402

if INSTALLED:
    assert ROOT / "python" not in pathlib.Path(zentrova.__file__).resolve().parents, \
        f"ZENTROVA_TEST_INSTALLED=1 but zentrova comes from the source tree: {zentrova.__file__}"

SAMPLES = ROOT / "samples"


def read_pgm(path):
    """A binary (P5) 8-bit PGM as a 2-D uint8 array."""
    data = pathlib.Path(path).read_bytes()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    assert fields[0] == b"P5" and fields[3] == b"255", path
    width, height = int(fields[1]), int(fields[2])
    return np.frombuffer(data[position + 1 : position + 1 + width * height],
                         np.uint8).reshape(height, width)


@pytest.fixture(scope="session")
def sample_images():
    return {p.stem: read_pgm(p) for p in sorted(SAMPLES.glob("finger*_*.pgm"))}


@pytest.fixture(scope="session")
def sample_templates(sample_images):
    return {name: zentrova.extract(image) for name, image in sample_images.items()}


@pytest.fixture(scope="session")
def cli():
    """The command-line program of the build tree, or a skip."""
    path = os.environ.get("ZENTROVA_CLI", str(ROOT / "build" / "default" / "zentrova-cli"))
    if not os.access(path, os.X_OK):
        pytest.skip(f"command-line program not found at {path}")
    return path
