"""Templates for the gallery tests, extracted from prints through the library."""

import ctypes
import functools
import os
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

from zentrova import gallery

ROOT = Path(__file__).resolve().parents[2]
DATA = Path(os.environ.get("ZENTROVA_DATA_DIR", ROOT.parent / "shared" / "data"))
SETS = ("FVC2002_DB1_B_280x320", "FVC2002_DB3_B_280x320", "FVC2002_DB4_B_280x320")


def _extract(paths):
    lib = gallery._library()
    lib.ExtractFeatures.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32, ctypes.c_void_p]
    out, names = [], []
    for path in paths:
        image = np.ascontiguousarray(np.asarray(Image.open(path).convert("L"), dtype=np.uint8))
        template = ctypes.create_string_buffer(gallery.TEMPLATE_SIZE)
        if lib.ExtractFeatures(image.ctypes.data, image.shape[1], image.shape[0], template) == 1:
            out.append(template.raw)
            names.append(path)
    return gallery.as_template_array(out), names


@functools.lru_cache(maxsize=None)
def sample_templates():
    """Templates of the bundled synthetic prints (always present)."""
    return _extract(sorted((ROOT / "samples").glob("*.pgm")))


@functools.lru_cache(maxsize=None)
def real_templates():
    """Templates of the real print sets, as (array, [(set, finger, impression)])."""
    if not all((DATA / s).is_dir() for s in SETS):
        pytest.skip(f"real print sets not found in {DATA}")
    paths = [p for s in SETS for p in sorted((DATA / s).glob("*.pgm"))]
    array, kept = _extract(paths)
    labels = [(p.parent.name, *map(int, p.stem.split("_"))) for p in kept]
    return array, labels
