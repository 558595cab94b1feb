"""One-to-many search: the comparison order, the search of a gallery for a
probe, and the search of a gallery for prints enrolled twice.

A gallery is any of: a sequence of templates (Template objects or 480-byte
buffers), their bytes joined, an (n, 480) uint8 array (used in place, not
copied), or a `zentrova.gallery.Gallery` on disk. Gallery indices count from
0 in that order.

    with zentrova.Search(threads=8) as search:     # threads kept between calls
        found = search.identify(probe, gallery)    # Identification(index=17, scores=None)
        twins = search.find_duplicates(gallery, progress=print)
"""

from __future__ import annotations

import ctypes
import threading
import weakref
from typing import Any, Callable, NamedTuple, Optional, Union

import numpy as np

from . import _native
from ._buffers import buffer as _buffer
from .errors import NO_MATCH, NO_MEMORY, OK, REJECTED, ZentrovaError
from .template import TEMPLATE_SIZE, Template, template_bytes

__all__ = ["sorted_index", "identify", "Identification", "find_duplicates", "Duplicate",
           "Duplicates", "Search"]

_u8p = ctypes.POINTER(ctypes.c_uint8)

# progress(done, total) after each probe's comparisons; False stops the search.
Progress = Callable[[int, int], Optional[bool]]
# A probe: a Template or its 480 bytes. A gallery: see the module's notes.
Probe = Union[Template, bytes]
GalleryLike = Any


def _gallery_array(gallery: Any) -> np.ndarray:
    """The gallery as a C-contiguous (n, 480) uint8 array, the caller's own
    array when it is one already."""
    if not isinstance(gallery, (np.ndarray, bytes, bytearray, memoryview)) and callable(
            getattr(gallery, "templates", None)):
        gallery = gallery.templates()  # a zentrova.gallery.Gallery
    if isinstance(gallery, np.ndarray):
        if gallery.dtype != np.uint8 or gallery.size % TEMPLATE_SIZE:
            raise ValueError(f"a gallery array holds uint8 templates of {TEMPLATE_SIZE} bytes, "
                             f"got {gallery.dtype} of size {gallery.size}")
        return np.ascontiguousarray(gallery).reshape(-1, TEMPLATE_SIZE)
    if isinstance(gallery, (bytes, bytearray, memoryview)):
        data = bytes(gallery)
        if len(data) % TEMPLATE_SIZE:
            raise ValueError(f"gallery bytes must be a multiple of {TEMPLATE_SIZE}")
        return np.frombuffer(data, np.uint8).reshape(-1, TEMPLATE_SIZE)
    entries = [template_bytes(t) for t in gallery]
    return np.frombuffer(b"".join(entries), np.uint8).reshape(-1, TEMPLATE_SIZE)


def _pointer(array: np.ndarray):
    # A one-byte stand-in for an empty gallery: the library reads no entry.
    return array.ctypes.data_as(_u8p) if array.size else (ctypes.c_uint8 * 1)()


def sorted_index(probe: Probe, gallery: GalleryLike) -> np.ndarray:
    """The order (an int32 array of gallery indices) in which to compare the
    probe with a gallery, as GetSortedIndex gives it.

    >>> zentrova.sorted_index(probe, [t0, t1, t2])
    array([2, 0, 1], dtype=int32)

    Raises ZentrovaError (BAD_GALLERY) for a key or category out of range."""
    array = _gallery_array(gallery)
    count = len(array)
    order = (ctypes.c_int32 * max(count, 1))()
    code = _native.library().GetSortedIndex(
        _buffer(template_bytes(probe)), _pointer(array), count, order)
    if code != OK:
        raise ZentrovaError(code)
    return np.array(order[:count], dtype=np.int32)


class Identification(NamedTuple):
    """Outcome of a search: the gallery index of the entry found (None when
    none matches) and, when asked for, every entry's score as an int32 array."""

    index: Optional[int]
    scores: Optional[np.ndarray]


class Duplicate(NamedTuple):
    """Two gallery entries that match: first < second, with their score."""

    first: int
    second: int
    score: int


class Duplicates(NamedTuple):
    """Outcome of a duplicate search: the matching pairs found, ordered by
    (first, second), and how many of the `total` = n (n - 1) / 2 comparisons
    were `done` (fewer when the progress callback stopped the search)."""

    pairs: list[Duplicate]
    done: int
    total: int

    @property
    def complete(self) -> bool:
        """True when every pair was compared."""
        return self.done == self.total


def _identify(call, probe, gallery, level: int, with_scores: bool) -> Identification:
    array = _gallery_array(gallery)
    count = len(array)
    found = ctypes.c_int32(-1)
    scores = (ctypes.c_int32 * max(count, 1))() if with_scores else None
    code = call(_buffer(template_bytes(probe)), _pointer(array), count, int(level),
                ctypes.byref(found), scores)
    if code not in (OK, NO_MATCH):
        raise ZentrovaError(code)
    return Identification(found.value if code == OK else None,
                          np.array(scores[:count], dtype=np.int32) if with_scores else None)


def identify(probe: Probe, gallery: GalleryLike, level: int = 2, threads: int = 0,
             with_scores: bool = False) -> Identification:
    """Searches a gallery for the probe at security level 0..4, on `threads`
    threads (0: every core), started and stopped within the call (a `Search`
    keeps them). The answer is the one of `sorted_index` followed by `match`
    on the entries in that order until one matches. With `with_scores`,
    every entry is compared and its score returned.

    >>> zentrova.identify(probe, gallery)
    Identification(index=17, scores=None)

    Raises ZentrovaError for an invalid probe (INVALID) or a key out of range
    (BAD_GALLERY)."""
    function = _native.function("IdentifyFinger")

    def call(probe, data, count, level, found, scores):
        return function(probe, data, count, level, int(threads), found, scores)

    return _identify(call, probe, gallery, level, with_scores)


def _find_duplicates(call, gallery, level: int, progress: Progress | None) -> Duplicates:
    array = _gallery_array(gallery)
    count = len(array)
    pairs: list[Duplicate] = []
    state = {"done": 0, "total": count * (count - 1) // 2, "raised": None}

    def report(_user, first, second, score, done, total):
        try:
            state["done"] = done
            if first >= 0:
                pairs.append(Duplicate(first, second, score))
                return 0
            return 1 if progress is not None and progress(done, total) is False else 0
        except BaseException as error:  # noqa: B902 - handed back to the caller below
            state["raised"] = error
            return 1

    callback = _native.DUPLICATE_CALLBACK(report)
    code = call(_pointer(array), count, int(level), callback)
    if state["raised"] is not None:
        raise state["raised"]
    if code not in (OK, REJECTED):
        raise ZentrovaError(code)
    pairs.sort()
    return Duplicates(pairs, state["done"], state["total"])


def find_duplicates(gallery: GalleryLike, level: int = 2, threads: int = 0,
                    progress: Progress | None = None) -> Duplicates:
    """Compares every pair of gallery entries at a security level on
    `threads` threads (0: every core) and returns the pairs that match.
    progress(done, total), when given, is called after the comparisons of
    each entry (on one of the library's threads, never two at a time, the
    last time with done == total); returning False stops the search, and so
    does an exception, which is raised again once the search has stopped.

    >>> result = zentrova.find_duplicates(gallery, progress=lambda d, t: print(f"{d}/{t}"))
    >>> result.pairs
    [Duplicate(first=3, second=40, score=61)]
    """
    function = _native.function("FindDuplicates")

    def call(data, count, level, callback):
        return function(data, count, level, int(threads), callback, None)

    return _find_duplicates(call, gallery, level, progress)


class Search:
    """A search object: worker threads and their working memory kept from one
    call to the next, so that a call costs a wake-up instead of starting
    threads. Its answers are those of `identify` and `find_duplicates`.
    Calls on one object run one at a time (from several Python threads they
    wait for each other); different objects run side by side.

    >>> with zentrova.Search(threads=4) as search:
    ...     search.identify(probe, gallery).index
    ...     search.find_duplicates(gallery, progress=show).pairs
    17
    [Duplicate(first=3, second=40, score=61)]

    `close()` (or leaving the `with` block) stops the threads; an object
    that is dropped unclosed is closed when it is collected.
    """

    def __init__(self, threads: int = 0):
        """threads: how many threads search, the calling one included (0:
        one per core; at most 256). Raises ZentrovaError (NO_MEMORY) when
        the library cannot set the object up."""
        create = _native.function("CreateSearch")
        destroy = _native.function("DestroySearch")
        handle = create(int(threads))
        if not handle:
            raise ZentrovaError(NO_MEMORY, "the library could not create a search object")
        self._handle = ctypes.c_void_p(handle)
        self._state = threading.Condition()
        self._calls = 0  # calls under way
        self._in_callback = threading.local()
        self._close = weakref.finalize(self, destroy, self._handle)

    def close(self) -> None:
        """Stops the object's threads and frees it, once the calls under way
        on other threads have returned; a second close does nothing."""
        if self._calls and self._callback_depth:
            raise RuntimeError("a search object cannot be closed from its own callback")
        with self._state:
            self._state.wait_for(lambda: self._calls == 0)
            self._close()

    @property
    def closed(self) -> bool:
        return not self._close.alive

    def __enter__(self) -> Search:
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<zentrova.Search {'closed' if self.closed else 'open'}>"

    @property
    def _callback_depth(self) -> int:
        return getattr(self._in_callback, "depth", 0)

    def _run(self, body):
        # Counted so that close() waits for it; the library itself queues
        # the calls on one object.
        with self._state:
            if self.closed:
                raise ValueError("search object is closed")
            self._calls += 1
        try:
            return body(self._handle)
        finally:
            with self._state:
                self._calls -= 1
                self._state.notify_all()

    def identify(self, probe: Probe, gallery: GalleryLike, level: int = 2,
                 with_scores: bool = False) -> Identification:
        """As `zentrova.identify`, on this object's threads."""
        function = _native.function("IdentifyFingerWith")
        return self._run(lambda handle: _identify(
            lambda *args: function(handle, *args), probe, gallery, level, with_scores))

    def find_duplicates(self, gallery: GalleryLike, level: int = 2,
                        progress: Progress | None = None) -> Duplicates:
        """As `zentrova.find_duplicates`, on this object's threads. The
        progress callback may not call this object (it would wait for
        itself: ZentrovaError SEARCH_BUSY)."""
        function = _native.function("FindDuplicatesWith")
        guarded = None
        if progress is not None:
            def guarded(done, total):
                self._in_callback.depth = self._callback_depth + 1
                try:
                    return progress(done, total)
                finally:
                    self._in_callback.depth -= 1

        return self._run(lambda handle: _find_duplicates(
            lambda data, count, level, callback: function(handle, data, count, level, callback,
                                                          None),
            gallery, level, guarded))

