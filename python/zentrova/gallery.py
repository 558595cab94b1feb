"""Galleries on disk, held as shards of scrambled templates.

A gallery is a directory of shards. A shard NAME is two files: ``NAME.zgt``
holds a 32-byte header and the scrambled 480-byte templates one after
another, exactly as the library's search calls take them; ``NAME.zgi``, the
sidecar, holds the same header (another magic) and per template its key
(central ridge density), category (singular-point count) and identifier.
The README's "Galleries beyond one machine" gives the layout.

The files are read and written by one piece of code, the command-line
program's (``tools/common/gallery_shard.h``), which this module calls in the
shared library ``libzentrova-gallery`` that is built and installed with it.

Every check is made on reading: magic, version, sizes, checksums, entries,
and that the sidecar's keys are the templates' own. Updates never change a
shard in place: ``add`` writes new shards; ``remove``, ``replace`` and
``compact`` write the new content as a shard of a later generation, which
retires the old one at the moment its sidecar is renamed into place, and
only then delete the old files. A process killed at any moment leaves every
entry in the gallery once, old or new; ``verify`` names what it left behind
and the next update deletes it. One update at a time runs on a directory (a
second is refused); readers need no lock.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import functools
import json
import os
from typing import Sequence

import numpy as np

from . import _native

TEMPLATE_SIZE = 480
DEFAULT_SHARD_SIZE = 32768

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

    def __reduce__(self):
        return ShardError, (self.shard, self.reason)


class ShardFault:
    """A shard left out of a search, and why."""

    __slots__ = ("shard", "reason")

    def __init__(self, shard: str, reason: str):
        self.shard, self.reason = shard, reason

    def __eq__(self, other):
        return isinstance(other, ShardFault) and (self.shard, self.reason) == (other.shard, other.reason)

    def __hash__(self):
        return hash((self.shard, self.reason))

    def __repr__(self):
        return f"ShardFault({self.shard!r}, {self.reason!r})"

    def __str__(self) -> str:
        return f"shard {self.shard}: {self.reason}"

    def __reduce__(self):
        return ShardFault, (self.shard, self.reason)


# ---------------------------------------------------------------- the shared library

_u8p = ctypes.POINTER(ctypes.c_uint8)
_i16p = ctypes.POINTER(ctypes.c_int16)
_LIBRARY_NAME = "libzentrova-gallery.so"


def _gallery_candidates():
    override = os.environ.get("ZENTROVA_GALLERY_LIBRARY")
    if override:
        return [override]
    found = [os.path.join(os.path.dirname(os.path.abspath(__file__)), _LIBRARY_NAME)]
    try:
        beside = os.path.dirname(_native.library().zentrova_path)
        if beside:
            found.append(os.path.join(beside, _LIBRARY_NAME))
    except OSError:
        pass
    system = ctypes.util.find_library("zentrova-gallery")
    found.append(system or _LIBRARY_NAME)
    return found


@functools.lru_cache(maxsize=None)
def _library():
    errors = []
    for path in _gallery_candidates():
        if os.sep in path and not os.path.exists(path):
            errors.append(f"{path}: no such file")
            continue
        try:
            lib = ctypes.CDLL(path)
        except OSError as error:
            errors.append(f"{path}: {error}")
            continue
        text = ctypes.c_void_p
        signatures = {
            "ZentrovaGalleryOpen": [ctypes.c_char_p],
            "ZentrovaGalleryEntries": [ctypes.c_char_p, ctypes.c_char_p, _i16p, _i16p, ctypes.c_int64,
                                       ctypes.c_int32],
            "ZentrovaGalleryLoad": [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_uint32, _u8p,
                                    ctypes.c_int64],
            "ZentrovaGalleryWriteShard": [ctypes.c_char_p, ctypes.c_char_p, _u8p, ctypes.c_int64, ctypes.c_char_p],
            "ZentrovaGalleryAdd": [ctypes.c_char_p, _u8p, ctypes.c_int64, ctypes.c_char_p, ctypes.c_int32],
            "ZentrovaGalleryRemove": [ctypes.c_char_p, ctypes.c_char_p],
            "ZentrovaGalleryReplace": [ctypes.c_char_p, ctypes.c_char_p, _u8p],
            "ZentrovaGalleryCompact": [ctypes.c_char_p, ctypes.c_int32],
            "ZentrovaGalleryVerify": [ctypes.c_char_p],
        }
        for name, argtypes in signatures.items():
            function = getattr(lib, name)
            function.restype, function.argtypes = text, argtypes
        lib.ZentrovaGalleryFree.restype, lib.ZentrovaGalleryFree.argtypes = None, [ctypes.c_void_p]
        lib.zentrova_path = path
        return lib
    raise OSError("libzentrova-gallery not found (set ZENTROVA_GALLERY_LIBRARY to its path): " + "; ".join(errors))


def _call(name: str, *args):
    """Calls the library and decodes its JSON answer, raising its errors."""
    lib = _library()
    pointer = getattr(lib, name)(*args)
    if not pointer:
        raise MemoryError(f"{name}: out of memory")
    try:
        answer = json.loads(ctypes.string_at(pointer).decode("utf-8"))
    finally:
        lib.ZentrovaGalleryFree(pointer)
    kind = answer.get("error") if isinstance(answer, dict) else None
    if kind is None:
        return answer
    if kind == "shard":
        raise ShardError(answer["shard"], answer["reason"])
    if kind == "invalid":
        raise ValueError(answer["message"])
    if kind == "missing":
        raise FileNotFoundError(answer["message"])
    raise OSError(answer["message"])


def _path(directory) -> bytes:
    return os.fsencode(os.fspath(directory))


def _templates_pointer(array: np.ndarray):
    return array.ctypes.data_as(_u8p)


def _identifiers_text(identifiers: Sequence[str]) -> bytes:
    return json.dumps([str(i) for i in identifiers], ensure_ascii=False).encode("utf-8")


# ---------------------------------------------------------------- shards

class ShardIndex:
    """What a shard's sidecar holds: its size, checksums and the count of
    entries per category and key; the entries themselves (keys, categories,
    identifiers) are read when first asked for. Pickled without them."""

    def __init__(self, name: str, directory: str, count: int, templates_crc: int, entries_crc: int,
                 entries_length: int, histogram=None):
        self.name = name
        self.directory = directory
        self.count = count
        self.templates_crc = templates_crc
        self.entries_crc = entries_crc
        self.entries_length = entries_length
        self._histogram = None if histogram is None else np.asarray(histogram, dtype=np.int64).reshape(3, 256)
        self._entries = None

    def __getstate__(self):
        state = dict(self.__dict__)
        state["_entries"] = None
        return state

    def __repr__(self):
        return f"ShardIndex({self.name!r}, count={self.count})"

    @property
    def templates_path(self) -> str:
        return os.path.join(self.directory, self.name + ".zgt")

    @property
    def sidecar_path(self) -> str:
        return os.path.join(self.directory, self.name + ".zgi")

    def read_entries(self, identifiers: bool = True):
        """(keys, categories, identifiers or None), read from the sidecar
        now and not kept; ShardError when it changed since it was opened."""
        keys = np.empty(max(self.count, 1), dtype=np.int16)
        categories = np.empty(max(self.count, 1), dtype=np.int16)
        answer = _call("ZentrovaGalleryEntries", _path(self.directory), self.name.encode(),
                       keys.ctypes.data_as(_i16p), categories.ctypes.data_as(_i16p), len(keys), int(identifiers))
        if (answer["count"], answer["templates_crc"], answer["entries_crc"]) != (
                self.count, self.templates_crc, self.entries_crc):
            raise ShardError(self.name, "sidecar changed since the gallery was opened")
        ids = tuple(answer["identifiers"]) if identifiers else None
        return keys[:self.count], categories[:self.count], ids

    def _cached(self):
        if self._entries is None:
            self._entries = self.read_entries()
        return self._entries

    @property
    def keys(self) -> np.ndarray:
        return self._cached()[0]

    @property
    def categories(self) -> np.ndarray:
        return self._cached()[1]

    @property
    def identifiers(self) -> tuple[str, ...]:
        return self._cached()[2]

    @property
    def histogram(self) -> np.ndarray:
        """(3, 256) counts of entries per category and key."""
        if self._histogram is None:
            counts = np.zeros((3, 256), dtype=np.int64)
            np.add.at(counts, (self.categories.astype(np.int64), self.keys.astype(np.int64)), 1)
            self._histogram = counts
        return self._histogram

    @classmethod
    def _from_answer(cls, directory: str, shard: dict) -> "ShardIndex":
        return cls(shard["name"], directory, shard["count"], shard["templates_crc"], shard["entries_crc"],
                   shard["entries_length"], shard.get("histogram"))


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


def write_shard(directory, name: str, templates, identifiers: Sequence[str]) -> ShardIndex:
    """Writes one shard (templates first, then the sidecar that makes it
    visible) and returns its index. Refuses (ValueError), writing nothing,
    templates whose key or category the search order cannot take,
    identifiers that are empty, too long or repeated, and a name in use."""
    array = as_template_array(templates)
    os.makedirs(os.fspath(directory), exist_ok=True)
    answer = _call("ZentrovaGalleryWriteShard", _path(directory), name.encode(), _templates_pointer(array),
                   len(array), _identifiers_text(identifiers))
    return ShardIndex._from_answer(os.fspath(directory), answer)


def read_index(directory, name: str) -> ShardIndex:
    """Reads and checks a shard's sidecar; raises ShardError naming the shard."""
    directory = os.fspath(directory)
    probe = _call("ZentrovaGalleryEntries", _path(directory), name.encode(), None, None, 0, 0)
    index = ShardIndex(name, directory, probe["count"], probe["templates_crc"], probe["entries_crc"], 0)
    index._entries = index.read_entries()
    return index


def load_templates(index: ShardIndex) -> np.ndarray:
    """Reads and checks a shard's templates against its index: an (n, 480)
    uint8 array, or ShardError naming the shard."""
    out = np.empty((max(index.count, 1), TEMPLATE_SIZE), dtype=np.uint8)
    _call("ZentrovaGalleryLoad", _path(index.directory), index.name.encode(), index.templates_crc,
          index.entries_crc, _templates_pointer(out), len(out))
    return out[:index.count]


class Gallery:
    """A gallery directory: its live shards in order, the faults of those
    that could not be read (left out, never fatal) and the retired shards an
    interrupted update left on disk."""

    def __init__(self, directory):
        self.directory = os.fspath(directory)
        if not os.path.isdir(self.directory):
            raise FileNotFoundError(f"no gallery directory {self.directory}")
        self._open()

    def _open(self):
        answer = _call("ZentrovaGalleryOpen", _path(self.directory))
        self.shards: list[ShardIndex] = [ShardIndex._from_answer(self.directory, s) for s in answer["shards"]]
        self.faults: list[ShardFault] = [ShardFault(f["shard"], f["reason"]) for f in answer["faults"]]
        self.retired: list[str] = list(answer["retired"])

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

    def _update(self, name: str, *args) -> list[ShardIndex]:
        try:
            answer = _call(name, _path(self.directory), *args)
        finally:
            self._open()
        return [ShardIndex._from_answer(self.directory, s) for s in answer["written"]]

    def add(self, templates, identifiers: Sequence[str], shard_size: int = DEFAULT_SHARD_SIZE) -> list[ShardIndex]:
        """Appends templates as new shards of at most shard_size templates.
        Identifiers must be new to the gallery (ValueError otherwise, nothing
        written). Each shard appears whole or not at all."""
        array = as_template_array(templates)
        return self._update("ZentrovaGalleryAdd", _templates_pointer(array), len(array),
                            _identifiers_text(identifiers), int(shard_size))

    def remove(self, identifiers: Sequence[str]) -> list[ShardIndex]:
        """Removes the entries of these identifiers (ValueError, nothing
        written, when one is not in the gallery): each shard holding one is
        written again without it, in its place."""
        return self._update("ZentrovaGalleryRemove", _identifiers_text(identifiers))

    def replace(self, identifier: str, template) -> list[ShardIndex]:
        """Gives the entry of identifier a new template, in its place."""
        array = as_template_array(template)
        if len(array) != 1:
            raise ValueError(f"one template to replace an entry, not {len(array)}")
        return self._update("ZentrovaGalleryReplace", str(identifier).encode("utf-8"), _templates_pointer(array))

    def compact(self, shard_size: int = DEFAULT_SHARD_SIZE) -> list[ShardIndex]:
        """Merges runs of small neighbouring shards into shards of at most
        shard_size entries (order kept), drops empty shards and leftovers."""
        return self._update("ZentrovaGalleryCompact", int(shard_size))

    def verify(self) -> list[ShardFault]:
        """Reads every shard in full; the faults found, sidecar and templates,
        leftovers of interrupted writes and repeated identifiers."""
        answer = _call("ZentrovaGalleryVerify", _path(self.directory))
        return [ShardFault(f["shard"], f["reason"]) for f in answer["faults"]]


def shard_names(directory) -> list[str]:
    """Names of the live shards whose sidecar can be read, in gallery order."""
    return [s.name for s in Gallery(directory).shards]


def create(directory, templates=None, identifiers: Sequence[str] = (), shard_size: int = DEFAULT_SHARD_SIZE) -> Gallery:
    """Creates (or opens) a gallery directory and adds the templates given."""
    os.makedirs(os.fspath(directory), exist_ok=True)
    gallery = Gallery(directory)
    if templates is not None:
        gallery.add(templates, identifiers, shard_size)
    return gallery
