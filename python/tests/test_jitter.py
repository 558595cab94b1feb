"""Synthetic templates jittered from real ones."""

import numpy as np

from gallery_fixtures import sample_templates
from zentrova import Template
from zentrova import distributed as zd
from zentrova import gallery as zg
from zentrova import jitter


def test_jittered_templates_are_valid_distinct_and_repeatable():
    bases = sample_templates()[0]
    made = np.concatenate(list(jitter.jittered(bases, 600, seed=3, chunk=256)))
    assert made.shape == (600, 480)
    assert np.array_equal(made, np.concatenate(list(jitter.jittered(bases, 600, seed=3, chunk=256))))
    assert len({t.tobytes() for t in made}) == 600
    lib = zd._native()
    for t in made[:100]:
        assert lib.MatchFinger(t.ctypes.data_as(zd._u8p), t.ctypes.data_as(zd._u8p), 2) != -1
    for t in made:
        template = Template(t.tobytes())
        m = template.minutiae
        assert 0 < len(m) <= 57
        assert ((m["x"] >= 8) & (m["x"] <= 272) & (m["y"] >= 8) & (m["y"] <= 312)).all()
        assert ((m["direction"] >= 0) & (m["direction"] < 360)).all()
    keys, categories = zg.ordering_keys(made)
    assert ((keys >= 0) & (keys <= 255)).all() and ((categories >= 0) & (categories <= 2)).all()
