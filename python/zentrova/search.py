"""One-to-many search: the comparison order and the search of a gallery."""

import collections
import ctypes

import numpy as np

from . import _native
from ._buffers import buffer as _buffer
from .errors import NO_MATCH, OK, UNKNOWN_FORMAT, ZentrovaError
from .template import TEMPLATE_SIZE, template_bytes

__all__ = ["sorted_index", "identify", "Identification"]


def _gallery_bytes(gallery):
    if isinstance(gallery, (bytes, bytearray, memoryview)):
        data = bytes(gallery)
        if len(data) % TEMPLATE_SIZE:
            raise ValueError(f"gallery bytes must be a multiple of {TEMPLATE_SIZE}")
        return data, len(data) // TEMPLATE_SIZE
    entries = [template_bytes(t) for t in gallery]
    return b"".join(entries), len(entries)


def sorted_index(probe, gallery):
    """The order (an int32 array of gallery indices) in which to compare the
    probe with a gallery (a sequence of templates, or their bytes joined)."""
    data, count = _gallery_bytes(gallery)
    order = (ctypes.c_int32 * max(count, 1))()
    code = _native.library().GetSortedIndex(
        _buffer(template_bytes(probe)), _buffer(data), count, order)
    if code != OK:
        raise ZentrovaError(code)
    return np.array(order[:count], dtype=np.int32)


Identification = collections.namedtuple("Identification", "index scores")
Identification.__doc__ = """Outcome of a search: the gallery index of the entry found (None when
none matches) and, when asked for, every entry's score as an int32 array."""


def identify(probe, gallery, level=2, threads=0, with_scores=False):
    """Searches a gallery (a sequence of templates, or their bytes joined) for
    the probe at security level 0..4, on `threads` threads (0: every core).
    The answer is the one of `sorted_index` followed by `match` on the entries
    in that order until one matches. With `with_scores`, every entry is
    compared and its score returned. Raises ZentrovaError for an invalid
    probe (-1) or a key out of range (-301)."""
    if not _native.has("IdentifyFinger"):
        raise ZentrovaError(UNKNOWN_FORMAT, "this library has no IdentifyFinger")
    data, count = _gallery_bytes(gallery)
    found = ctypes.c_int32(-1)
    scores = (ctypes.c_int32 * max(count, 1))() if with_scores else None
    code = _native.library().IdentifyFinger(
        _buffer(template_bytes(probe)), _buffer(data), count, int(level), int(threads),
        ctypes.byref(found), scores)
    if code not in (OK, NO_MATCH):
        raise ZentrovaError(code)
    return Identification(found.value if code == OK else None,
                          np.array(scores[:count], dtype=np.int32) if with_scores else None)
