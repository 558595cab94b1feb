"""Search and deduplication on a LocalCluster of worker processes, against
the single-process answers of the library."""

import os
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

import numpy as np
import pytest

from gallery_fixtures import real_templates
from zentrova import distributed as zd
from zentrova import gallery as zg
from zentrova import jitter

distributed = pytest.importorskip("distributed")

LEVEL = 2


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=3, threads_per_worker=2, processes=True, dashboard_address=":0",
                                  silence_logs=40) as cluster, distributed.Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def prints():
    """Real templates split as a search sees them: probes (first impression
    of each finger) and a gallery of the other impressions, impression-major
    so that a finger's impressions lie in different shards. Copies of one
    entry sit in three shards: equal keys, so only the exact tie rule of the
    search order picks the right one."""
    templates, labels = real_templates()
    probes = [i for i, (_, _, impression) in enumerate(labels) if impression == 1]
    rest = sorted((i for i, (_, _, impression) in enumerate(labels) if impression != 1),
                  key=lambda i: (labels[i][2], labels[i][0], labels[i][1]))
    gallery = templates[rest]
    identifiers = ["%s/%d_%d" % (labels[i][0][:15], labels[i][1], labels[i][2]) for i in rest]
    copies = [gallery[5]] * 3
    gallery = np.concatenate([gallery[:40], copies[:1], gallery[40:90], copies[1:2], gallery[90:], copies[2:]])
    identifiers = identifiers[:40] + ["copy-a"] + identifiers[40:90] + ["copy-b"] + identifiers[90:] + ["copy-c"]
    return templates[probes], gallery, identifiers


def single_process(probe, gallery, level=LEVEL):
    """The sequential answer: GetSortedIndex, then MatchFinger in that order."""
    lib = zd._native()
    try:
        order = zd.search_order(probe, *zg.ordering_keys(gallery))
    except ValueError:
        return -301, None
    for j in order:
        code = lib.MatchFinger(probe.ctypes.data_as(zd._u8p), gallery[j].ctypes.data_as(zd._u8p), level)
        if code == 1:
            return 1, int(j)
    return -101, None


def odd_probes(gallery):
    """A probe failing validation, one with a key out of range, one from no finger."""
    clear = gallery[0] ^ zg.keystream()
    invalid, bad_key = clear.copy(), clear.copy()
    invalid[24 + 6:24 + 8] = np.array([400], "<i2").view(np.uint8)
    bad_key[2:4] = np.array([300], "<i2").view(np.uint8)
    stranger = next(jitter.jittered(gallery[:1], 1, seed=7))[0]
    return np.stack([invalid ^ zg.keystream(), bad_key ^ zg.keystream(), stranger])


def answers(report):
    return [(r.code, r.match.index if r.match else None) for r in report.results]


def header_gallery(count, seed, shard_size, directory):
    """A gallery of header-only templates (random keys and categories, a
    narrow key range for many ties), written in shards."""
    rng = np.random.default_rng(seed)
    records = np.zeros((count, 480), np.uint8)
    header = records[:, :6].view("<i2")
    header[:, 1] = rng.integers(100, 112, count)
    header[:, 2] = rng.integers(0, 3, count)
    records ^= zg.keystream()
    zg.create(directory, records, [f"h{i}" for i in range(count)], shard_size=shard_size)
    return records


def test_the_sort_replayed_on_distances_is_the_library_order():
    rng = np.random.default_rng(3)
    for count, spread in ((1, 1), (40, 3), (300, 6), (2000, 20)):
        distances = rng.integers(0, spread, count)
        records = np.zeros((count, 480), np.uint8)
        records[:, :6].view("<i2")[:, 1] = distances
        records ^= zg.keystream()
        order = zd.search_order(zg.keystream().copy(), *zg.ordering_keys(records))  # probe key 0, category 0
        ranks = zd.exchange_sort_ranks(distances)
        assert np.array_equal(np.argsort(ranks), order)
        # The first positions alone, on a list cut after them (entries beyond
        # kept only when within the distance), place the near entries alike.
        limit = spread // 2
        steps = int(np.count_nonzero(distances <= limit))
        keep = (np.arange(count) < steps) | (distances <= limit)
        cut = zd.exchange_sort_ranks(np.minimum(distances, limit + 1)[keep], steps)
        near = np.flatnonzero(keep)[cut >= 0]
        assert np.array_equal(cut[cut >= 0], ranks[near]) and set(near) == set(np.flatnonzero(ranks < steps))


def test_matches_are_put_in_order_from_per_shard_counts(tmp_path):
    records = header_gallery(3000, 5, 257, tmp_path)
    gallery = zg.Gallery(tmp_path)
    counts = zd._OrderCounts(gallery.shards)
    keys, categories = zg.ordering_keys(records)
    rng = np.random.default_rng(8)
    for trial in range(40):
        probe = records[rng.integers(len(records))].copy()
        rank = np.empty(len(records), np.int64)
        rank[zd.search_order(probe, keys, categories)] = np.arange(len(records))
        near = rng.integers(1, 12)
        chosen = rng.choice(len(records), near, replace=False)
        if trial % 2:  # matches of one category and distance: only the sort's ties decide
            same = np.flatnonzero((keys == keys[chosen[0]]) & (categories == categories[chosen[0]]))
            chosen = rng.choice(same, min(near, len(same)), replace=False)
        matches = [(int(j), int(j) // 257, int(keys[j]), int(categories[j])) for j in chosen]
        probe_key, probe_category = (int(v[0]) for v in zg.ordering_keys(probe))
        first = counts.first(probe_key, probe_category, matches)
        assert first[0] == min(chosen, key=lambda j: rank[j]), trial


def test_identify_equals_single_process_search(tmp_path, client, prints):
    probes, gallery, identifiers = prints
    zg.create(tmp_path, gallery, identifiers, shard_size=23)
    probes = np.concatenate([probes, gallery[5:6], odd_probes(gallery)])
    report = zd.identify(probes, tmp_path, LEVEL, client, best=4)
    assert report.skipped == ()
    expected = [single_process(p, gallery) for p in probes]
    assert answers(report)[:-3] == expected[:-3]
    assert [r.code for r in report.results[-3:]] == [-1, -301, -101]
    # The first matches are spread over the shards, and the search call on
    # the whole gallery agrees.
    assert len({r.match.shard for r in report.results if r.match}) >= 4
    for probe, result in zip(probes, report.results):
        code, scores = zd.scores_against(probe, gallery, LEVEL)
        assert code == result.code
        if code in (1, -101):
            top = sorted(range(len(gallery)), key=lambda j: (-scores[j], j))[:4]
            assert [(c.index, c.score) for c in result.best] == [(j, scores[j]) for j in top]
            assert [c.identifier for c in result.best] == [identifiers[j] for j in top]
    # Without the best scores the workers may stop early: the same answers.
    assert answers(zd.identify(probes, tmp_path, LEVEL, client, best=0)) == answers(report)
    # The entry planted three more times ties with its copies on key and
    # category: only the exact tie rule of the order picks the right one.
    tied = report.results[len(probes) - 4]
    assert len({c.score for c in tied.best}) == 1 and len(tied.best) == 4
    assert tied.match.index == expected[len(probes) - 4][1]


def test_a_distributed_gallery_is_loaded_once_for_many_searches(tmp_path, client, prints):
    probes, gallery, identifiers = prints
    zg.create(tmp_path, gallery, identifiers, shard_size=50)
    with zd.DistributedGallery(tmp_path, client) as loaded:
        first = zd.identify(probes[:10], loaded, LEVEL)
        second = zd.identify(probes[10:20], loaded, LEVEL)
        shard_keys = {f.key for f in loaded.loaded}

        def loads(dask_scheduler):
            return [key for key, start, finish, *_ in dask_scheduler.transition_log if finish == "memory"]

        loaded_keys = [k for k in client.run_on_scheduler(loads) if k in shard_keys]
        assert sorted(loaded_keys) == sorted(shard_keys)
    assert answers(first) + answers(second) == [single_process(p, gallery) for p in probes[:20]]


def test_shards_shipped_from_the_client_give_the_same_answers(tmp_path, client, prints):
    probes, gallery, identifiers = prints
    zg.create(tmp_path, gallery, identifiers, shard_size=60)
    with zd.DistributedGallery(tmp_path, client) as read_there, \
            zd.DistributedGallery(tmp_path, client, ship=True) as shipped:
        assert answers(zd.identify(probes, shipped, LEVEL)) == answers(zd.identify(probes, read_there, LEVEL))


def test_workers_without_the_library_give_one_clear_error(tmp_path, prints):
    probes, gallery, identifiers = prints
    zg.create(tmp_path / "g", gallery[:30], identifiers[:30], shard_size=10)
    np.asarray(probes[:1]).tofile(tmp_path / "probe.bin")
    package = str(Path(zg.__file__).parents[1])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                                  silence_logs=40, env={"ZENTROVA_LIBRARY": "/nowhere/libzentrova.so",
                                                        "PYTHONPATH": package}) as cluster:
        with distributed.Client(cluster) as client, pytest.raises(zd.WorkerSetupError, match="2 of 2 workers"):
            zd.identify(probes[:2], tmp_path / "g", LEVEL, client)
        run = subprocess.run([sys.executable, "-m", "zentrova.distributed", "identify", "--scheduler",
                              cluster.scheduler_address, str(tmp_path / "g"), str(tmp_path / "probe.bin")],
                             capture_output=True, text=True, timeout=120, env=dict(os.environ, PYTHONPATH=package))
    assert run.returncode == 2 and "Traceback" not in run.stderr
    assert run.stderr.count("\n") == 1 and "/nowhere/libzentrova.so" in run.stderr, run.stderr
    # Started without any library to find, the client says so before a cluster starts.
    run = subprocess.run([sys.executable, "-m", "zentrova.distributed", "identify", "--local", "3",
                          str(tmp_path / "g"), str(tmp_path / "probe.bin")], capture_output=True, text=True,
                         timeout=120, env=dict(os.environ, PYTHONPATH=package,
                                               ZENTROVA_LIBRARY="/nowhere/libzentrova.so"))
    assert run.returncode == 2 and run.stderr.count("\n") == 1, run.stderr


def test_empty_gallery_and_no_probes(tmp_path, client, prints):
    probes, gallery, _ = prints
    zg.create(tmp_path)
    assert answers(zd.identify(probes[:2], tmp_path, LEVEL, client)) == [(-101, None)] * 2
    zg.create(tmp_path, gallery[:10], [str(i) for i in range(10)])
    assert zd.identify(gallery[:0], tmp_path, LEVEL, client).results == []


def test_corrupt_shard_is_skipped_by_name(tmp_path, client, prints):
    probes, gallery, identifiers = prints
    zg.create(tmp_path, gallery, identifiers, shard_size=40)
    templates = tmp_path / "shard-000001.zgt"
    data = bytearray(templates.read_bytes())
    data[32 + 480 * 3 + 30] ^= 0xFF
    templates.write_bytes(bytes(data))
    sidecar = tmp_path / "shard-000003.zgi"
    data = bytearray(sidecar.read_bytes())
    data[-1] ^= 0xFF
    sidecar.write_bytes(bytes(data))

    report = zd.identify(probes, tmp_path, LEVEL, client)
    assert [(f.shard, f.reason) for f in report.skipped] == [
        ("shard-000003", "sidecar checksum mismatch"), ("shard-000001", "templates checksum mismatch")]
    rest = np.concatenate([gallery[:40], gallery[80:120], gallery[160:]])
    assert answers(report) == [single_process(p, rest) for p in probes]

    dedup = zd.deduplicate(tmp_path, LEVEL, client, tile=16)
    assert [f.shard for f in dedup.skipped] == ["shard-000003", "shard-000001"]
    assert sorted(map(tuple, dedup.pairs)) == duplicates_single_process(rest)


def duplicates_single_process(gallery):
    lib = zd._native()
    pointer = [t.ctypes.data_as(zd._u8p) for t in gallery]
    return [(a, b) for a in range(len(gallery)) for b in range(a + 1, len(gallery))
            if lib.MatchFinger(pointer[a], pointer[b], LEVEL) == 1]


def test_deduplicate_finds_planted_duplicates_once(tmp_path, client, prints):
    _, gallery, identifiers = prints
    gallery, identifiers = gallery[:120], identifiers[:120]
    # Exact copies planted across shards, on top of the genuine impressions.
    planted = np.concatenate([gallery, gallery[[3, 50, 77]]])
    zg.create(tmp_path, planted, identifiers + ["dup-3", "dup-50", "dup-77"], shard_size=37)
    seen = []
    report = zd.deduplicate(tmp_path, LEVEL, client, tile=16, progress=lambda done, total: seen.append((done, total)))
    expected = duplicates_single_process(planted)
    assert [tuple(p) for p in report.pairs] == expected
    assert {(3, 120), (50, 121), (77, 122)} <= set(expected)
    assert ("%s" % identifiers[3], "dup-3") in report.identifiers
    assert seen[-1][0] == seen[-1][1] and len(seen) == seen[-1][1]
    # The library's own all-pairs call on one machine agrees.
    assert [tuple(p) for p in zd._duplicates_within(planted, LEVEL, 0)] == expected


def test_worker_killed_mid_search_leaves_the_answer_complete(tmp_path, prints):
    probes, gallery, identifiers = prints
    # Enough work that the search is still running when a worker dies.
    filler = np.concatenate(list(jitter.jittered(gallery, 6000, seed=11)))
    big = np.concatenate([filler[:3000], gallery, filler[3000:]])
    zg.create(tmp_path, big, [f"f{i}" for i in range(3000)] + identifiers + [f"g{i}" for i in range(3000)],
              shard_size=250)
    probes = probes[:24]
    with distributed.LocalCluster(n_workers=3, threads_per_worker=1, processes=True, dashboard_address=":0",
                                  silence_logs=50) as cluster, distributed.Client(cluster) as client:
        pids = client.run(os.getpid)
        outcome = {}
        search = threading.Thread(target=lambda: outcome.update(
            report=zd.identify(probes, tmp_path, LEVEL, client, batch=2)))
        search.start()
        victim = None
        deadline = time.monotonic() + 60
        while victim is None and time.monotonic() < deadline:
            busy = [w for w, tasks in client.processing().items()
                    if any("_search_shard" in str(t) for t in tasks)]
            if busy:
                victim = busy[0]
            time.sleep(0.05)
        assert victim is not None, "the search never started"
        assert search.is_alive()
        os.kill(pids[victim], signal.SIGKILL)
        search.join(timeout=300)
        assert not search.is_alive()
        assert victim not in client.scheduler_info()["workers"] or pids[victim] != client.run(os.getpid).get(victim)
    report = outcome["report"]
    assert report.skipped == ()
    assert answers(report) == [single_process(p, big) for p in probes]
