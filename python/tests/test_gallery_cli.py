"""The command-line program and the Python package share the gallery files,
and `identify --scheduler` runs the distributed search."""

import json
import subprocess

import numpy as np
import pytest

from gallery_fixtures import sample_templates
from zentrova import distributed as zd
from zentrova import gallery as zg

distributed = pytest.importorskip("distributed")


def run(cli, *args):
    return subprocess.run([cli, *map(str, args)], capture_output=True, text=True, timeout=300)


def test_cli_and_python_read_each_others_galleries(tmp_path, cli):
    templates, paths = sample_templates()
    files = []
    for i, t in enumerate(templates):
        files.append(tmp_path / f"t{i}.bin")
        files[-1].write_bytes(t.tobytes())
    ids = tmp_path / "ids.txt"
    ids.write_text("".join(f"person {i}\n" for i in range(len(files))))
    added = run(cli, "gallery", "add", tmp_path / "cli", *files, "--ids", ids, "--shard-size", 4)
    assert added.returncode == 0, added.stderr
    gallery = zg.Gallery(tmp_path / "cli")
    assert gallery.identifiers() == [f"person {i}" for i in range(len(files))]
    assert np.array_equal(gallery.templates(), templates)
    # Images are extracted on the way in, named after their files; a name
    # already there is refused.
    assert run(cli, "gallery", "add", tmp_path / "cli", paths[0]).returncode == 0
    again = zg.Gallery(tmp_path / "cli")
    assert again.identifiers()[-1] == paths[0].stem
    assert np.array_equal(zg.load_templates(again.shards[-1])[0], templates[0])
    assert run(cli, "gallery", "add", tmp_path / "cli", paths[0]).returncode == 2
    zg.create(tmp_path / "py", templates, [f"p{i}" for i in range(len(templates))], shard_size=3)
    listed = json.loads(run(cli, "gallery", "list", tmp_path / "py", "--entries", "--json").stdout)
    assert [s["name"] for s in listed["shards"]] == ["shard-000000", "shard-000001", "shard-000002"]
    keys, categories = zg.ordering_keys(templates)
    entries = [e for s in listed["shards"] for e in s["entries"]]
    assert [(e["identifier"], e["key"], e["category"]) for e in entries] == [
        (f"p{i}", int(keys[i]), int(categories[i])) for i in range(len(templates))]
    assert run(cli, "gallery", "verify", tmp_path / "py").returncode == 0

    shard = tmp_path / "py" / "shard-000001.zgt"
    data = bytearray(shard.read_bytes())
    data[100] ^= 1
    shard.write_bytes(bytes(data))
    verified = run(cli, "gallery", "verify", tmp_path / "py", "--json")
    assert verified.returncode == 2
    assert json.loads(verified.stdout)["faults"] == [
        {"shard": "shard-000001", "reason": "templates checksum mismatch"}]


def test_cli_add_refuses_bad_input_and_writes_nothing(tmp_path, cli):
    templates, _ = sample_templates()
    good = tmp_path / "good.bin"
    good.write_bytes(templates[0].tobytes())
    broken = tmp_path / "broken.bin"
    broken.write_bytes(templates[1].tobytes()[:479])
    for inputs in ([good, broken], [good, good]):
        result = run(cli, "gallery", "add", tmp_path / "g", *inputs)
        assert result.returncode == 2
        assert not (tmp_path / "g").exists() or not list((tmp_path / "g").iterdir())


def test_identify_through_a_scheduler_address(tmp_path, cli):
    templates, _ = sample_templates()
    zg.create(tmp_path / "g", templates, [f"finger {i}" for i in range(len(templates))], shard_size=3)
    shard = tmp_path / "g" / "shard-000000.zgt"
    data = bytearray(shard.read_bytes())
    data[40] ^= 1
    shard.write_bytes(bytes(data))
    probe = tmp_path / "probe.bin"
    probe.write_bytes(templates[4].tobytes())
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=":0",
                                  silence_logs=50) as cluster:
        result = run(cli, "identify", probe, tmp_path / "g", "--scheduler", cluster.scheduler_address, "--json",
                     "--top", 2)
    assert result.returncode == 2, result.stderr  # a shard was skipped
    assert "shard shard-000000: templates checksum mismatch (skipped)" in result.stderr
    answer = json.loads(result.stdout)
    assert answer["skipped"] == ["shard-000000"]
    rest = templates[3:]
    lib = zd._native()
    expected_index = next(int(j) for j in zd.search_order(templates[4], *zg.ordering_keys(rest)) if lib.MatchFinger(
        templates[4].ctypes.data_as(zd._u8p), rest[j].ctypes.data_as(zd._u8p), 2) == 1)
    assert (answer["code"], answer["match"]["index"]) == (1, expected_index)
    assert answer["match"]["identifier"] == f"finger {expected_index + 3}"
    assert len(answer["best"]) == 2


def test_identify_without_a_reachable_scheduler_fails_cleanly(tmp_path, cli):
    templates, _ = sample_templates()
    zg.create(tmp_path / "g", templates[:2], ["a", "b"])
    probe = tmp_path / "probe.bin"
    probe.write_bytes(templates[0].tobytes())
    # Started with a bare environment: the program finds the package and the
    # library of its own build.
    environment = {"PATH": "/usr/bin:/bin", "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s"}
    result = subprocess.run([cli, "identify", probe, tmp_path / "g", "--scheduler", "tcp://127.0.0.1:9"],
                            capture_output=True, text=True, timeout=120, env=environment)
    assert result.returncode == 2
    assert "tcp://127.0.0.1:9" in result.stderr and "Traceback" not in result.stderr
