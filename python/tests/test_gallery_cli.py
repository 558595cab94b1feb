"""The command-line program and the Python package share the gallery files,
and `identify --scheduler` runs the distributed search."""

import json
import os
import shutil
import signal
import subprocess
from pathlib import Path

import numpy as np
import pytest

from gallery_fixtures import sample_templates
from zentrova import distributed as zd
from zentrova import gallery as zg

distributed = pytest.importorskip("distributed")


PACKAGE = {"PYTHONPATH": str(Path(zg.__file__).parents[1]), "ZENTROVA_LIBRARY": zd._native().zentrova_path}


def run(cli, *args, env=None):
    return subprocess.run([cli, *map(str, args)], capture_output=True, text=True, timeout=300, env=env)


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
        # The program runs the package as any program would find it.
        result = run(cli, "identify", probe, tmp_path / "g", "--scheduler", cluster.scheduler_address, "--json",
                     "--top", 2, env=dict(os.environ, **PACKAGE))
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
    environment = {"PATH": "/usr/bin:/bin", "DASK_DISTRIBUTED__COMM__TIMEOUTS__CONNECT": "2s", **PACKAGE}
    result = run(cli, "identify", probe, tmp_path / "g", "--scheduler", "tcp://127.0.0.1:9", env=environment)
    assert result.returncode == 2
    assert "tcp://127.0.0.1:9" in result.stderr and "Traceback" not in result.stderr
    # Without the package where Python looks: one line that says so.
    bare = {"PATH": "/usr/bin:/bin"}
    result = run(cli, "identify", probe, tmp_path / "g", "--scheduler", "tcp://127.0.0.1:9", env=bare)
    assert result.returncode == 2 and result.stderr.count("\n") == 1, result.stderr
    assert "cannot import zentrova.distributed" in result.stderr


def test_identify_searches_a_gallery_directory_as_the_same_template_files(tmp_path, cli):
    templates, _ = sample_templates()
    order = [4, 0, 7, 2, 8, 1, 5, 3, 6, 4]  # a copy of entry 0 last: the tie rule decides
    files = tmp_path / "files"
    files.mkdir()
    ids = [f"e{i:02d}" for i in range(len(order))]
    for identifier, t in zip(ids, order):
        (files / f"{identifier}.bin").write_bytes(templates[t].tobytes())
    zg.create(tmp_path / "g", templates[order], ids, shard_size=3)
    zg.Gallery(tmp_path / "g").replace("e03", templates[3])  # a gallery updated in place
    (files / "e03.bin").write_bytes(templates[3].tobytes())
    for probe in (templates[4], templates[2], templates[3]):
        (tmp_path / "probe.bin").write_bytes(probe.tobytes())
        answers = []
        for gallery in (files, tmp_path / "g"):
            result = run(cli, "identify", tmp_path / "probe.bin", gallery, "--json", "--top", 4)
            assert result.returncode in (0, 1), result.stderr
            answer = json.loads(result.stdout)
            for hit in [answer["match"], *answer["best"]]:
                if hit:
                    hit["template"] = Path(hit["template"]).stem
            answers.append((answer["match"], answer["best"], answer["gallery"]))
        assert answers[0] == answers[1]


def test_cli_updates_killed_at_any_file_step_leave_every_entry_once(tmp_path, cli):
    templates, _ = sample_templates()
    pristine = tmp_path / "pristine"
    zg.create(pristine, templates[:8], [f"id-{i}" for i in range(8)], shard_size=3)
    (tmp_path / "new.bin").write_bytes(templates[8].tobytes())
    old = {i: t.tobytes() for i, t in zip(zg.Gallery(pristine).identifiers(), templates[:8])}
    for command, changed in ((["remove", "id-2", "id-3"], {"id-2": None, "id-3": None}),
                             (["replace", "id-5", tmp_path / "new.bin"], {"id-5": templates[8].tobytes()})):
        for step in range(1, 100):
            directory = tmp_path / f"{command[0]}-{step}"
            shutil.copytree(pristine, directory)
            result = run(cli, "gallery", command[0], directory, *command[1:],
                         env=dict(os.environ, ZENTROVA_GALLERY_STOP_AFTER=str(step)))
            assert result.returncode in (0, -signal.SIGKILL), result.stderr
            gallery = zg.Gallery(directory)
            identifiers = gallery.identifiers()
            assert gallery.faults == [] and len(set(identifiers)) == len(identifiers)
            found = dict(zip(identifiers, (t.tobytes() for t in gallery.templates())))
            for identifier, template in old.items():
                assert found.get(identifier) in (template, changed.get(identifier, template)), (command, step)
            if result.returncode == 0:
                assert found == {i: t for i, t in {**old, **changed}.items() if t is not None}
                break
        assert result.returncode == 0 and step > 5
