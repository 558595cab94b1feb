"""Templates for the gallery tests, extracted from prints through the library."""

import functools
import os
from pathlib import Path

import numpy as np
import pytest
from PIL import Image

import zentrova
from zentrova import gallery

ROOT = Path(__file__).resolve().parents[2]
DATA = Path(os.environ.get("ZENTROVA_DATA_DIR", ROOT.parent / "shared" / "data"))
SETS = ("FVC2002_DB1_B_280x320", "FVC2002_DB3_B_280x320", "FVC2002_DB4_B_280x320")


def _extract(paths):
    out, names = [], []
    for path in paths:
        try:
            out.append(bytes(zentrova.extract(np.asarray(Image.open(path).convert("L"), dtype=np.uint8))))
        except zentrova.ExtractionRejected:
            continue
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
