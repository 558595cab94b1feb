"""Decisions at the edge of a level's threshold on the real pairs that reach
it: each pair, compared first against second, scores exactly the threshold
of its level (and matches) or one point below (and does not), through every
Python entry point that decides, the distributed search and deduplication
included. Skips without the real print sets."""

import numpy as np
import pytest
from PIL import Image

import zentrova
from gallery_fixtures import DATA, SETS
from zentrova import distributed as zd
from zentrova import gallery as zg

THRESHOLDS = (30, 45, 60, 80, 100)

# (level, score, first, second); the same pairs as the C++ suite's.
PAIRS = [
    (0, 30, "FVC2002_DB3_B/106_7", "FVC2002_DB3_B/106_8"),
    (1, 45, "FVC2002_DB3_B/103_6", "FVC2002_DB1_B/105_3"),
    (2, 60, "FVC2002_DB3_B/110_2", "FVC2002_DB3_B/110_4"),
    (2, 60, "FVC2002_DB3_B/110_3", "FVC2002_DB3_B/110_8"),
    (0, 29, "FVC2002_DB1_B/106_1", "FVC2002_DB1_B/110_6"),
    (1, 44, "FVC2002_DB3_B/105_3", "FVC2002_DB3_B/105_7"),
    (3, 79, "FVC2002_DB1_B/101_3", "FVC2002_DB1_B/101_6"),
    (4, 99, "FVC2002_DB3_B/105_4", "FVC2002_DB3_B/105_6"),
]
# Prints of other fingers around the boundary entry in a gallery.
OTHERS = ("FVC2002_DB4_B/101_1", "FVC2002_DB1_B/108_1")


def _template(name):
    set_name, print_name = name.split("/")
    path = DATA / f"{set_name}_280x320" / f"{print_name}.pgm"
    if not all((DATA / s).is_dir() for s in SETS):
        pytest.skip(f"real print sets not found in {DATA}")
    return zentrova.extract(np.asarray(Image.open(path).convert("L"), dtype=np.uint8))


@pytest.fixture(scope="module")
def client():
    distributed = pytest.importorskip("distributed")
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.mark.parametrize("level,score,first,second", PAIRS)
def test_boundary_pair_decides_the_same_everywhere(tmp_path, client, level, score, first, second):
    a, b = _template(first), _template(second)
    others = [_template(n) for n in OTHERS]
    matches = score >= THRESHOLDS[level]
    for other in others:
        assert not zentrova.match(a, other, level).matched
    result = zentrova.match(a, b, level)
    assert (result.matched, result.score) == (matches, score)

    entries = [others[0], b, others[1]]
    for with_scores in (False, True):
        for threads in (1, 3):
            found = zentrova.identify(a, entries, level, threads=threads, with_scores=with_scores)
            assert found.index == (1 if matches else None)
            if with_scores:
                assert found.scores[1] == score

    array = zg.as_template_array([bytes(t) for t in entries])
    code, scores = zd.scores_against(np.frombuffer(bytes(a), np.uint8), array, level)
    assert (code, int(scores[1])) == ((1 if matches else -101), score)
    zg.create(tmp_path / "search", array, ["other-a", "boundary", "other-b"], shard_size=1)
    for best in (0, 3):
        report = zd.identify(np.frombuffer(bytes(a), np.uint8)[None, :], tmp_path / "search", level, client,
                             best=best)
        answer = report.results[0]
        assert answer.code == (1 if matches else -101)
        assert (answer.match.index if answer.match else None) == (1 if matches else None)
        if best:
            assert {c.index: c.score for c in answer.best}[1] == score

    pair = zg.as_template_array([bytes(a), bytes(b)])
    zg.create(tmp_path / "pair", pair, ["first", "second"], shard_size=1)
    dedup = zd.deduplicate(tmp_path / "pair", level, client, tile=1)
    assert [tuple(p) for p in dedup.pairs] == ([(0, 1)] if matches else [])
