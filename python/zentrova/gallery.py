"""Galleries on disk, held as shards of scrambled templates.

A gallery is a directory of shards. A shard NAME is two files:

``NAME.zgt``  the templates: a 32-byte header, then COUNT scrambled 480-byte
              templates one after another, exactly as the library's search
              calls take them (the payload can be passed to them as it is).
``NAME.zgi``  the sidecar: the same 32-byte header (with its own magic), then
              one entry per template, in template order:
              int16 key (central ridge density), int16 category
              (singular-point count), uint16 identifier length L, then L bytes
              of UTF-8 identifier.

The header, all integers little-endian:

======  =====  ========================================================
offset  width  field
======  =====  ========================================================
0       8      magic: ``ZNTVGTPL`` (templates) or ``ZNTVGIDX`` (sidecar)
8       u16    format version, 1
10      u16    template size, 480
12      u32    COUNT, the number of templates
16      u32    CRC-32 of the template payload (COUNT x 480 bytes)
20      u32    CRC-32 of the sidecar's entries
24      u32    length of the sidecar's entries in bytes
28      u32    CRC-32 of header bytes 0..27
======  =====  ========================================================

Bytes 8..27 are identical in the two files of a shard, so each file checks
its own content and the pairing with the other. The CRC-32 is the one of zlib
(and of PNG and gzip). Opening a shard checks the magic, the version, the
template size, the header checksum, the file sizes against COUNT and the entry
length, every entry (keys 0..255, categories 0..2, non-empty identifiers of
valid UTF-8) and the checksums of the content read.

Shards are ordered by name; the gallery's entries are the shards' templates in
that order, so an entry's gallery index is its position in the concatenation.
A shard is written under temporary names, flushed to disk and renamed, the
templates first and the sidecar last: a shard exists once its sidecar does,
and a crash leaves either a whole shard or none (at most an orphaned
``.zgt`` or ``.tmp`` file, which readers ignore and ``verify`` reports).
"""

from __future__ import annotations

import ctypes
import os
import re
import struct
import zlib
from dataclasses import dataclass
from typing import Iterable, Sequence

import numpy as np

from . import _native

TEMPLATE_SIZE = 480
FORMAT_VERSION = 1
TEMPLATES_MAGIC = b"ZNTVGTPL"
SIDECAR_MAGIC = b"ZNTVGIDX"
TEMPLATES_SUFFIX = ".zgt"
SIDECAR_SUFFIX = ".zgi"
HEADER_SIZE = 32
DEFAULT_SHARD_SIZE = 32768
MAX_IDENTIFIER_BYTES = 65535

_HEADER = struct.Struct("<8sHHIIIII")
_ENTRY = struct.Struct("<hhH")
_SHARD_NAME = re.compile(r"^shard-(\d{6,})$")

# Header fields of the unscrambled template that order a search.
_KEY_OFFSET = 2
_CATEGORY_OFFSET = 4
_HEADER_PREFIX = 6


class ShardError(Exception):
    """A shard that cannot be used, with its name and the reason."""

    def __init__(self, shard: str, reason: str):
        super().__init__(f"shard {shard}: {reason}")
        self.shard = shard
        self.reason = reason


@dataclass(frozen=True)
class ShardFault:
    """A shard left out of a search, and why."""

    shard: str
    reason: str

    def __str__(self) -> str:
        return f"shard {self.shard}: {self.reason}"


@dataclass(frozen=True)
class ShardIndex:
    """What a shard's sidecar holds: everything but the templates."""

    name: str
    directory: str
    keys: np.ndarray  # int16, one per template
    categories: np.ndarray  # int16, one per template
    identifiers: tuple[str, ...]
    templates_crc: int
    entries_crc: int
    entries_length: int

    @property
    def count(self) -> int:
        return len(self.identifiers)

    @property
    def templates_path(self) -> str:
        return os.path.join(self.directory, self.name + TEMPLATES_SUFFIX)

    @property
    def sidecar_path(self) -> str:
        return os.path.join(self.directory, self.name + SIDECAR_SUFFIX)


_KEYSTREAM: np.ndarray | None = None


def keystream() -> np.ndarray:
    """The scrambler's keystream over one template: scrambled = clear ^ keystream."""
    global _KEYSTREAM
    if _KEYSTREAM is None:
        buffer = (ctypes.c_uint8 * TEMPLATE_SIZE)()
        _native.library().Encoder(buffer, TEMPLATE_SIZE)
        _KEYSTREAM = np.frombuffer(bytes(buffer), dtype=np.uint8).copy()
        _KEYSTREAM.setflags(write=False)
    return _KEYSTREAM


def as_template_array(templates) -> np.ndarray:
    """Templates as a C-contiguous (n, 480) uint8 array: from such an array,
    from concatenated bytes, or from a sequence of 480-byte buffers."""
    if isinstance(templates, np.ndarray):
        array = templates
    elif isinstance(templates, (bytes, bytearray, memoryview)):
        array = np.frombuffer(bytes(templates), dtype=np.uint8)
    else:
        parts = [bytes(t) for t in templates]
        for i, part in enumerate(parts):
            if len(part) != TEMPLATE_SIZE:
                raise ValueError(f"template {i} has {len(part)} bytes, not {TEMPLATE_SIZE}")
        array = np.frombuffer(b"".join(parts), dtype=np.uint8)
    if array.dtype != np.uint8:
        raise ValueError("templates must be bytes (uint8)")
    if array.size % TEMPLATE_SIZE:
        raise ValueError(f"{array.size} bytes is not a whole number of {TEMPLATE_SIZE}-byte templates")
    return np.ascontiguousarray(array.reshape(-1, TEMPLATE_SIZE))


def ordering_keys(templates) -> tuple[np.ndarray, np.ndarray]:
    """The key (central ridge density) and category (singular-point count) of
    each scrambled template, as the search order reads them."""
    array = as_template_array(templates)
    prefix = array[:, :_HEADER_PREFIX] ^ keystream()[:_HEADER_PREFIX]
    fields = prefix.view("<i2")
    return fields[:, _KEY_OFFSET // 2].astype(np.int16), fields[:, _CATEGORY_OFFSET // 2].astype(np.int16)


def _pack_header(magic: bytes, count: int, templates_crc: int, entries_crc: int, entries_length: int) -> bytes:
    body = _HEADER.pack(magic, FORMAT_VERSION, TEMPLATE_SIZE, count, templates_crc, entries_crc, entries_length, 0)
    return body[:28] + struct.pack("<I", zlib.crc32(body[:28]))


def _unpack_header(name: str, data: bytes, magic: bytes) -> tuple[int, int, int, int]:
    if len(data) < HEADER_SIZE:
        raise ShardError(name, f"file of {len(data)} bytes is shorter than its header")
    found, version, size, count, templates_crc, entries_crc, entries_length, check = _HEADER.unpack_from(data)
    if found != magic:
        raise ShardError(name, f"not a gallery shard file (magic {found!r})")
    if version != FORMAT_VERSION:
        raise ShardError(name, f"format version {version}, this reader knows {FORMAT_VERSION}")
    if size != TEMPLATE_SIZE:
        raise ShardError(name, f"template size {size}, expected {TEMPLATE_SIZE}")
    if zlib.crc32(data[:28]) != check:
        raise ShardError(name, "header checksum mismatch")
    return count, templates_crc, entries_crc, entries_length


def _encode_entries(keys, categories, identifiers: Sequence[str]) -> bytes:
    out = bytearray()
    for key, category, identifier in zip(keys, categories, identifiers):
        raw = identifier.encode("utf-8")
        out += _ENTRY.pack(int(key), int(category), len(raw))
        out += raw
    return bytes(out)


def _decode_entries(name: str, data: bytes, count: int):
    keys = np.empty(count, dtype=np.int16)
    categories = np.empty(count, dtype=np.int16)
    identifiers = []
    at = 0
    for i in range(count):
        if at + _ENTRY.size > len(data):
            raise ShardError(name, f"sidecar ends inside entry {i}")
        key, category, length = _ENTRY.unpack_from(data, at)
        at += _ENTRY.size
        if at + length > len(data):
            raise ShardError(name, f"sidecar ends inside the identifier of entry {i}")
        try:
            identifier = data[at : at + length].decode("utf-8")
        except UnicodeDecodeError:
            raise ShardError(name, f"identifier of entry {i} is not UTF-8") from None
        at += length
        _check_entry(name, i, key, category, identifier)
        keys[i], categories[i] = key, category
        identifiers.append(identifier)
    if at != len(data):
        raise ShardError(name, f"{len(data) - at} bytes past the last entry of the sidecar")
    return keys, categories, tuple(identifiers)


def _check_entry(name: str, i: int, key: int, category: int, identifier: str) -> None:
    if not 0 <= key <= 255 or not 0 <= category <= 2:
        raise ShardError(name, f"entry {i} ({identifier!r}) has key {key} and category {category}, "
                         "outside 0..255 and 0..2")
    if not identifier:
        raise ShardError(name, f"entry {i} has an empty identifier")


def _write_durably(path: str, parts: Iterable[bytes]) -> None:
    temporary = path + ".tmp"
    with open(temporary, "wb") as f:
        for part in parts:
            f.write(part)
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, path)


def _sync_directory(directory: str) -> None:
    fd = os.open(directory, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def write_shard(directory, name: str, templates, identifiers: Sequence[str]) -> ShardIndex:
    """Writes one shard (templates first, then the sidecar that makes it
    visible) and returns its index. Refuses, writing nothing, templates whose
    key or category the search order cannot take, identifiers that are empty,
    too long or repeated, and a name already in use."""
    directory = os.fspath(directory)
    array = as_template_array(templates)
    identifiers = [str(i) for i in identifiers]
    if len(identifiers) != len(array):
        raise ValueError(f"{len(array)} templates but {len(identifiers)} identifiers")
    if len(set(identifiers)) != len(identifiers):
        raise ValueError("identifiers repeat within the shard")
    keys, categories = ordering_keys(array)
    for i, identifier in enumerate(identifiers):
        if len(identifier.encode("utf-8")) > MAX_IDENTIFIER_BYTES:
            raise ValueError(f"identifier of entry {i} is longer than {MAX_IDENTIFIER_BYTES} bytes")
        try:
            _check_entry(name, i, int(keys[i]), int(categories[i]), identifier)
        except ShardError as e:
            raise ValueError(e.reason) from None
    sidecar = os.path.join(directory, name + SIDECAR_SUFFIX)
    if os.path.exists(sidecar):
        raise FileExistsError(f"shard {name} already exists in {directory}")
    payload = array.tobytes()
    entries = _encode_entries(keys, categories, identifiers)
    templates_crc, entries_crc = zlib.crc32(payload), zlib.crc32(entries)
    os.makedirs(directory, exist_ok=True)
    _write_durably(os.path.join(directory, name + TEMPLATES_SUFFIX),
                   [_pack_header(TEMPLATES_MAGIC, len(array), templates_crc, entries_crc, len(entries)), payload])
    _write_durably(sidecar, [_pack_header(SIDECAR_MAGIC, len(array), templates_crc, entries_crc, len(entries)),
                             entries])
    _sync_directory(directory)
    return ShardIndex(name, directory, keys, categories, tuple(identifiers), templates_crc, entries_crc,
                      len(entries))


def read_index(directory, name: str) -> ShardIndex:
    """Reads and checks a shard's sidecar; raises ShardError naming the shard."""
    directory = os.fspath(directory)
    path = os.path.join(directory, name + SIDECAR_SUFFIX)
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise ShardError(name, f"cannot read sidecar: {e.strerror}") from None
    count, templates_crc, entries_crc, entries_length = _unpack_header(name, data, SIDECAR_MAGIC)
    entries = data[HEADER_SIZE:]
    if len(entries) != entries_length:
        raise ShardError(name, f"sidecar holds {len(entries)} bytes of entries, its header says {entries_length}")
    if zlib.crc32(entries) != entries_crc:
        raise ShardError(name, "sidecar checksum mismatch")
    keys, categories, identifiers = _decode_entries(name, entries, count)
    return ShardIndex(name, directory, keys, categories, identifiers, templates_crc, entries_crc, entries_length)


def load_templates(index: ShardIndex) -> np.ndarray:
    """Reads and checks a shard's templates against its index: an (n, 480)
    uint8 array, or ShardError naming the shard."""
    name = index.name
    try:
        with open(index.templates_path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise ShardError(name, f"cannot read templates: {e.strerror}") from None
    count, templates_crc, entries_crc, entries_length = _unpack_header(name, data, TEMPLATES_MAGIC)
    if (count, templates_crc, entries_crc, entries_length) != (
            index.count, index.templates_crc, index.entries_crc, index.entries_length):
        raise ShardError(name, "templates file and sidecar belong to different shards")
    if len(data) != HEADER_SIZE + count * TEMPLATE_SIZE:
        raise ShardError(name, f"templates file has {len(data)} bytes, {count} templates need "
                         f"{HEADER_SIZE + count * TEMPLATE_SIZE}")
    payload = memoryview(data)[HEADER_SIZE:]
    if zlib.crc32(payload) != templates_crc:
        raise ShardError(name, "templates checksum mismatch")
    array = np.frombuffer(data, dtype=np.uint8, offset=HEADER_SIZE).reshape(count, TEMPLATE_SIZE)
    keys, categories = ordering_keys(array)
    if not (np.array_equal(keys, index.keys) and np.array_equal(categories, index.categories)):
        raise ShardError(name, "sidecar keys disagree with the templates")
    return array


class Gallery:
    """A gallery directory: its readable shards in order, and the faults of
    those that could not be read (left out, never fatal)."""

    def __init__(self, directory):
        self.directory = os.fspath(directory)
        self.shards: list[ShardIndex] = []
        self.faults: list[ShardFault] = []
        if not os.path.isdir(self.directory):
            raise FileNotFoundError(f"no gallery directory {self.directory}")
        for name in shard_names(self.directory):
            try:
                self.shards.append(read_index(self.directory, name))
            except ShardError as e:
                self.faults.append(ShardFault(e.shard, e.reason))

    @property
    def count(self) -> int:
        return sum(s.count for s in self.shards)

    def __len__(self) -> int:
        return self.count

    def offsets(self) -> list[int]:
        """Gallery index of each readable shard's first template."""
        out, total = [], 0
        for shard in self.shards:
            out.append(total)
            total += shard.count
        return out

    def identifiers(self) -> list[str]:
        return [i for s in self.shards for i in s.identifiers]

    def keys(self) -> tuple[np.ndarray, np.ndarray]:
        """Keys and categories of every entry, in gallery order."""
        if not self.shards:
            return np.empty(0, np.int16), np.empty(0, np.int16)
        return (np.concatenate([s.keys for s in self.shards]),
                np.concatenate([s.categories for s in self.shards]))

    def templates(self) -> np.ndarray:
        """Every template of the readable shards, checked, in gallery order."""
        if not self.shards:
            return np.empty((0, TEMPLATE_SIZE), np.uint8)
        return np.concatenate([load_templates(s) for s in self.shards])

    def add(self, templates, identifiers: Sequence[str], shard_size: int = DEFAULT_SHARD_SIZE) -> list[ShardIndex]:
        """Appends templates as new shards of at most shard_size templates.
        Identifiers must be new to the gallery. Each shard appears whole or
        not at all."""
        if shard_size <= 0:
            raise ValueError("shard size must be positive")
        array = as_template_array(templates)
        identifiers = [str(i) for i in identifiers]
        if len(identifiers) != len(array):
            raise ValueError(f"{len(array)} templates but {len(identifiers)} identifiers")
        known = set(self.identifiers())
        repeated = sorted(known.intersection(identifiers))
        if repeated:
            raise ValueError(f"identifier {repeated[0]!r} is already in the gallery")
        number = next_shard_number(self.directory)
        written = []
        for start in range(0, len(array), shard_size):
            name = shard_name(number + len(written))
            written.append(write_shard(self.directory, name, array[start : start + shard_size],
                                       identifiers[start : start + shard_size]))
            self.shards.append(written[-1])
        return written

    def verify(self) -> list[ShardFault]:
        """Reads every shard in full; the faults found, sidecar and templates,
        and leftovers of interrupted writes."""
        faults = list(self.faults)
        for shard in self.shards:
            try:
                load_templates(shard)
            except ShardError as e:
                faults.append(ShardFault(e.shard, e.reason))
        names = set(shard_names(self.directory))
        for entry in sorted(os.listdir(self.directory)):
            stem, suffix = os.path.splitext(entry)
            if suffix == TEMPLATES_SUFFIX and stem not in names:
                faults.append(ShardFault(stem, "templates file without a sidecar (interrupted write)"))
            elif entry.endswith(".tmp"):
                faults.append(ShardFault(entry, "temporary file left by an interrupted write"))
        seen: dict[str, str] = {}
        for shard in self.shards:
            for identifier in shard.identifiers:
                if identifier in seen and seen[identifier] != shard.name:
                    faults.append(ShardFault(shard.name, f"identifier {identifier!r} also in shard {seen[identifier]}"))
                seen.setdefault(identifier, shard.name)
        return faults


def shard_name(number: int) -> str:
    return f"shard-{number:06d}"


def shard_names(directory) -> list[str]:
    """Names of the shards whose sidecar exists, in gallery order."""
    names = []
    for entry in os.listdir(directory):
        stem, suffix = os.path.splitext(entry)
        if suffix == SIDECAR_SUFFIX:
            names.append(stem)
    return sorted(names)


def next_shard_number(directory) -> int:
    numbers = [int(m.group(1)) for n in shard_names(directory) if (m := _SHARD_NAME.match(n))]
    return max(numbers) + 1 if numbers else 0


def create(directory, templates=None, identifiers: Sequence[str] = (), shard_size: int = DEFAULT_SHARD_SIZE) -> Gallery:
    """Creates (or opens) a gallery directory and adds the templates given."""
    os.makedirs(os.fspath(directory), exist_ok=True)
    gallery = Gallery(directory)
    if templates is not None:
        gallery.add(templates, identifiers, shard_size)
    return gallery
