"""Gallery shards on disk: round trip, refusals, damage found on open."""

import os
import shutil
import signal
import struct
import subprocess
import sys
import zlib
from pathlib import Path

import numpy as np
import pytest

from gallery_fixtures import sample_templates
from zentrova import gallery as zg


@pytest.fixture
def templates():
    return sample_templates()[0]


def names(count, prefix="id"):
    return [f"{prefix}-{i}" for i in range(count)]


def with_header(template, key, category):
    """A scrambled template whose ordering key and category are set."""
    clear = template ^ zg.keystream()
    clear[2:6] = np.array([key, category], "<i2").view(np.uint8)
    return clear ^ zg.keystream()


def test_round_trip_keeps_order_identifiers_and_bytes(tmp_path, templates):
    identifiers = [f"finger é {i}" for i in range(len(templates))]
    zg.create(tmp_path, templates, identifiers, shard_size=4)
    gallery = zg.Gallery(tmp_path)
    assert [s.name for s in gallery.shards] == ["shard-000000", "shard-000001", "shard-000002"]
    assert [s.count for s in gallery.shards] == [4, 4, 1]
    assert gallery.offsets() == [0, 4, 8]
    assert gallery.identifiers() == identifiers
    assert np.array_equal(gallery.templates(), templates)
    keys, categories = gallery.keys()
    assert np.array_equal(keys, zg.ordering_keys(templates)[0])
    assert np.array_equal(categories, zg.ordering_keys(templates)[1])
    assert gallery.faults == [] and gallery.verify() == []
    # Adding goes on after the last shard.
    gallery.add(templates[:2], ["late-0", "late-1"])
    assert [s.name for s in zg.Gallery(tmp_path).shards][-1] == "shard-000003"


def test_file_layout(tmp_path, templates):
    # One template with identifier "ab": the documented bytes, independently packed.
    zg.create(tmp_path, templates[:1], ["ab"])
    key, category = (int(v[0]) for v in zg.ordering_keys(templates[:1]))
    entries = struct.pack("<hhH", key, category, 2) + b"ab"
    common = struct.pack("<HHIIII", 1, 480, 1, zlib.crc32(templates[0].tobytes()), zlib.crc32(entries), len(entries))
    for suffix, magic, body in ((".zgt", b"ZNTVGTPL", templates[0].tobytes()), (".zgi", b"ZNTVGIDX", entries)):
        data = (tmp_path / ("shard-000000" + suffix)).read_bytes()
        head = magic + common
        assert data == head + struct.pack("<I", zlib.crc32(head)) + body


@pytest.mark.parametrize("problem, message", [
    ("repeat", "repeat"),
    ("known", "already in the gallery"),
    ("key", "outside 0..255"),
    ("category", "outside 0..255 and 0..2"),
    ("empty", "empty identifier"),
    ("count", "identifiers"),
])
def test_add_refuses_without_writing(tmp_path, templates, problem, message):
    gallery = zg.create(tmp_path, templates[:2], ["a", "b"])
    batch, identifiers = templates[2:5].copy(), ["c", "d", "e"]
    if problem == "repeat":
        identifiers[2] = "c"
    elif problem == "known":
        identifiers[1] = "a"
    elif problem == "key":
        batch[1] = with_header(batch[1], 256, 0)
    elif problem == "category":
        batch[1] = with_header(batch[1], 10, 3)
    elif problem == "empty":
        identifiers[0] = ""
    elif problem == "count":
        identifiers.pop()
    before = sorted(os.listdir(tmp_path))
    with pytest.raises(ValueError, match=message):
        gallery.add(batch, identifiers)
    assert sorted(os.listdir(tmp_path)) == before


def damage(path, offset, value=None, truncate=False):
    data = bytearray(path.read_bytes())
    if truncate:
        del data[offset:]
    else:
        data[offset] = value if value is not None else data[offset] ^ 0x01
    path.write_bytes(bytes(data))


@pytest.mark.parametrize("suffix, how, reason, on_open", [
    (".zgt", dict(offset=32 + 100), "templates checksum mismatch", False),
    (".zgt", dict(offset=32 + 480, truncate=True), "templates file has", False),
    (".zgt", dict(offset=0, value=ord("X")), "not a gallery shard file", False),
    (".zgt", dict(offset=12), "header checksum mismatch", False),
    (".zgi", dict(offset=32 + 5), "sidecar checksum mismatch", True),
    (".zgi", dict(offset=40, truncate=True), "bytes of entries", True),
    (".zgi", dict(offset=8, value=2), "format version 2", True),
    (".zgi", dict(offset=10, value=0xE1), "template size", True),
    (".zgi", dict(offset=0, truncate=True), "shorter than its header", True),
])
def test_damaged_shard_is_named_and_the_rest_still_reads(tmp_path, templates, suffix, how, reason, on_open):
    zg.create(tmp_path, templates, names(len(templates)), shard_size=3)
    damage(tmp_path / ("shard-000001" + suffix), **how)
    gallery = zg.Gallery(tmp_path)
    if on_open:
        assert [(f.shard, reason in f.reason) for f in gallery.faults] == [("shard-000001", True)]
        assert [s.name for s in gallery.shards] == ["shard-000000", "shard-000002"]
    else:
        assert gallery.faults == []
        with pytest.raises(zg.ShardError, match=reason) as raised:
            zg.load_templates(gallery.shards[1])
        assert raised.value.shard == "shard-000001"
    assert [(f.shard, reason in f.reason) for f in gallery.verify()] == [("shard-000001", True)]
    assert np.array_equal(zg.load_templates(gallery.shards[-1]), templates[6:9])


def test_files_of_different_shards_do_not_pair(tmp_path, templates):
    zg.create(tmp_path, templates[:6], names(6), shard_size=3)
    # Same count, other content: each file is sound on its own.
    os.replace(tmp_path / "shard-000000.zgt", tmp_path / "shard-000001.zgt")
    (faults,) = [f for f in zg.Gallery(tmp_path).verify() if f.shard == "shard-000001"]
    assert "different shards" in faults.reason


def pack_shard(directory, name, payload, entries):
    """A shard's two files packed by hand, as the layout says."""
    common = struct.pack("<HHIIII", 1, 480, len(payload) // 480, zlib.crc32(payload), zlib.crc32(entries),
                         len(entries))
    for suffix, magic, body in ((".zgt", b"ZNTVGTPL", payload), (".zgi", b"ZNTVGIDX", entries)):
        head = magic + common
        (directory / (name + suffix)).write_bytes(head + struct.pack("<I", zlib.crc32(head)) + body)


def test_sidecar_keys_must_agree_with_templates(tmp_path, templates):
    # A sidecar that is sound but describes other templates (a writer's bug).
    entries = struct.pack("<hhH", 0, 0, 1) + b"a" + struct.pack("<hhH", 0, 0, 1) + b"b"
    pack_shard(tmp_path, "shard-000000", templates[:2].tobytes(), entries)
    with pytest.raises(zg.ShardError, match="disagree"):
        zg.load_templates(zg.Gallery(tmp_path).shards[0])


def contents(directory):
    """{identifier: template bytes} of a gallery, checking that it opens
    without faults and that no identifier is there twice."""
    gallery = zg.Gallery(directory)
    assert gallery.faults == []
    identifiers = gallery.identifiers()
    assert len(set(identifiers)) == len(identifiers), identifiers
    return dict(zip(identifiers, (t.tobytes() for t in gallery.templates())))


def test_remove_replace_and_compact_keep_the_order_and_the_identifiers(tmp_path, templates):
    gallery = zg.create(tmp_path, templates[:8], names(8), shard_size=3)
    with pytest.raises(ValueError, match="already in the gallery"):
        gallery.add(templates[8:9], ["id-2"])
    with pytest.raises(ValueError, match="not in the gallery"):
        gallery.remove(["id-1", "nobody"])
    with pytest.raises(ValueError, match="not in the gallery"):
        gallery.replace("nobody", templates[8])
    assert zg.Gallery(tmp_path).count == 8  # refusals change nothing

    gallery.remove(["id-1", "id-3", "id-4", "id-5"])  # the second shard empties
    gallery.replace("id-6", templates[8])
    assert gallery.identifiers() == ["id-0", "id-2", "id-6", "id-7"]
    assert np.array_equal(gallery.templates(), templates[[0, 2, 8, 7]])
    assert [s.count for s in gallery.shards] == [2, 0, 2]
    gallery.add(templates[1:2], ["id-1"])  # a removed identifier may come back, at the end
    gallery.compact(shard_size=4)
    assert [s.count for s in gallery.shards] == [4, 1]
    assert gallery.identifiers() == ["id-0", "id-2", "id-6", "id-7", "id-1"]
    assert np.array_equal(gallery.templates(), templates[[0, 2, 8, 7, 1]])
    assert gallery.verify() == [] and sorted(os.listdir(tmp_path)) == sorted(
        [s.name + suffix for s in gallery.shards for suffix in (".zgt", ".zgi")])


WRITER = """
import sys
import numpy as np
from zentrova import gallery as zg
operation, directory, data = sys.argv[1], sys.argv[2], np.load(sys.argv[3])
gallery = zg.Gallery(directory)
if operation == "remove":
    gallery.remove(["id-1", "id-4", "id-5"])
elif operation == "replace":
    gallery.replace("id-6", data[8])
elif operation == "compact":
    gallery.compact(shard_size=8)
elif operation == "add":
    gallery.add(data[8:9], ["late"])
"""


def expected_states(operation, old, new_template):
    """What a gallery may hold after the writer was killed: per identifier,
    the values it may have (None: absent)."""
    may = {identifier: {template} for identifier, template in old.items()}
    if operation == "remove":
        for identifier in ("id-1", "id-4", "id-5"):
            may[identifier].add(None)
    elif operation == "replace":
        may["id-6"].add(new_template)
    elif operation == "add":
        may["late"] = {None, new_template}
    return may


@pytest.mark.parametrize("operation", ["remove", "replace", "compact", "add"])
def test_a_writer_killed_at_any_file_step_leaves_every_entry_once(tmp_path, templates, operation):
    pristine = tmp_path / "pristine"
    zg.create(pristine, templates[:8], names(8), shard_size=3)
    zg.Gallery(pristine).remove(["id-0"])  # a gallery that has been updated before
    data = tmp_path / "templates.npy"
    np.save(data, templates)
    old = contents(pristine)
    may = expected_states(operation, old, templates[8].tobytes())
    environment = dict(os.environ, PYTHONPATH=str(Path(zg.__file__).parents[1]))
    kills = 0
    for step in range(1, 200):
        directory = tmp_path / f"step-{step}"
        shutil.copytree(pristine, directory)
        environment["ZENTROVA_GALLERY_STOP_AFTER"] = str(step)
        run = subprocess.run([sys.executable, "-c", WRITER, operation, str(directory), str(data)],
                             env=environment, capture_output=True, text=True, timeout=60)
        assert run.returncode in (0, -signal.SIGKILL), run.stderr
        found = contents(directory)  # opens whole, no identifier twice, every shard checked
        assert set(found) <= set(may) and all(
            found.get(identifier) in values for identifier, values in may.items()), (step, sorted(found))
        if operation == "compact":
            assert found == old
        # The next update clears what the killed one left, and the gallery verifies.
        zg.Gallery(directory).compact(shard_size=3)
        assert contents(directory) == found and zg.Gallery(directory).verify() == []
        if run.returncode == 0:
            break
        kills += 1
    assert run.returncode == 0 and kills >= 8  # killed at every step until it could finish


def test_updates_refuse_an_unreadable_shard_and_keep_its_retired_copy(tmp_path, templates):
    gallery = zg.create(tmp_path, templates[:6], names(6), shard_size=3)
    old = {suffix: (tmp_path / ("shard-000000" + suffix)).read_bytes() for suffix in (".zgi", ".zgt")}
    gallery.remove(["id-0"])
    # The retired shard back on disk (as a killed update leaves it), the new one's sidecar damaged.
    for suffix, data in old.items():
        (tmp_path / ("shard-000000" + suffix)).write_bytes(data)
    damage(tmp_path / "shard-000000-000000-g000001.zgi", 32 + 2)
    with pytest.raises(ValueError, match="cannot be read"):
        zg.Gallery(tmp_path).add(templates[6:7], ["new"])
    assert (tmp_path / "shard-000000.zgi").exists() and zg.Gallery(tmp_path).retired == ["shard-000000"]
