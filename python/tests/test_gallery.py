"""Gallery shards on disk: round trip, refusals, damage found on open."""

import os
import struct
import zlib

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


def test_sidecar_keys_must_agree_with_templates(tmp_path, templates):
    # A sidecar that is sound but describes other templates (a writer's bug).
    zg.create(tmp_path, templates[:2], ["a", "b"])
    stem = tmp_path / "shard-000000"
    entries = zg._encode_entries([0, 0], [0, 0], ["a", "b"])
    payload = (stem.with_suffix(".zgt")).read_bytes()[32:]
    header = zg._pack_header(zg.TEMPLATES_MAGIC, 2, zlib.crc32(payload), zlib.crc32(entries), len(entries))
    stem.with_suffix(".zgt").write_bytes(header + payload)
    stem.with_suffix(".zgi").write_bytes(zg._pack_header(zg.SIDECAR_MAGIC, 2, zlib.crc32(payload),
                                                         zlib.crc32(entries), len(entries)) + entries)
    with pytest.raises(zg.ShardError, match="disagree"):
        zg.load_templates(zg.Gallery(tmp_path).shards[0])


def test_interrupted_write_leaves_no_shard(tmp_path, templates, monkeypatch):
    gallery = zg.create(tmp_path, templates[:3], names(3))
    real_replace = os.replace

    def crash_on_sidecar(source, target):
        if str(target).endswith(zg.SIDECAR_SUFFIX):
            raise OSError("power cut")
        real_replace(source, target)

    monkeypatch.setattr(os, "replace", crash_on_sidecar)
    with pytest.raises(OSError, match="power cut"):
        gallery.add(templates[3:6], names(3, "new"))
    monkeypatch.undo()
    reopened = zg.Gallery(tmp_path)
    assert reopened.count == 3 and reopened.faults == []
    leftovers = {f.shard for f in reopened.verify()}
    assert leftovers == {"shard-000001", "shard-000001.zgi.tmp"}
    # The next write takes the number over, leftovers and all.
    reopened.add(templates[3:6], names(3, "new"))
    assert zg.Gallery(tmp_path).count == 6 and zg.Gallery(tmp_path).verify() == []
