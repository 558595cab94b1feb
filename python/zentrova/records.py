"""Whole-finger records: extraction, comparison and search (zentrova/record.h).

    record = zentrova.extract_record(image, dpi=500)    # bytes of an ISO/IEC 19794-2 record
    score = zentrova.compare_records(record, other)     # calibrated, symmetric, >= 0
    score >= zentrova.RECORD_SCORE_FMR_1E3              # about one impostor pair in 1,000
    with zentrova.RecordGallery(records) as gallery:
        gallery.identify(record, top=5)                 # [(index, score), ...], best first
        gallery.duplicates()                            # [(first, second, score), ...]

Records are bytes (or any buffer) of ISO/IEC 19794-2:2005 or ANSI INCITS
378-2004 finger minutiae records, ours or other systems'. Failures raise
`ZentrovaError` carrying the library's result code.
"""

import ctypes
import functools

import numpy as np

from . import _native
from .errors import ExtractionRejected, ZentrovaError

# A score at or above RECORD_SCORE_FMR_1E<k> is reached by about one impostor
# pair in 10^k: the score s stands at FMR 10^(-s/10).
RECORD_SCORE_FMR_1E2 = 20
RECORD_SCORE_FMR_1E3 = 30
RECORD_SCORE_FMR_1E4 = 40
RECORD_SCORE_FMR_1E5 = 50

_RECORD_MAX_SIZE = 1560

_u8p = ctypes.POINTER(ctypes.c_uint8)
_i32 = ctypes.c_int32
_i32p = ctypes.POINTER(ctypes.c_int32)
_vp = ctypes.c_void_p
_DUPLICATE_CALLBACK = ctypes.CFUNCTYPE(_i32, _vp, _i32, _i32, _i32, ctypes.c_int64,
                                       ctypes.c_int64)

_SIGNATURES = {
    "ExtractRecord": (_i32, [_u8p, _i32, _i32, _i32, _u8p, _i32, _i32p]),
    "CompareRecords": (_i32, [_u8p, _i32, _u8p, _i32, _i32p]),
    "CreateRecordGallery": (_vp, []),
    "DestroyRecordGallery": (None, [_vp]),
    "AddRecordToGallery": (_i32, [_vp, _u8p, _i32]),
    "RecordGallerySize": (_i32, [_vp]),
    "CreateSearch": (_vp, [_i32]),
    "DestroySearch": (None, [_vp]),
    "IdentifyRecordWith": (_i32, [_vp, _u8p, _i32, _vp, _i32, _i32, _i32p, _i32p, _i32p]),
    "FindRecordDuplicatesWith": (_i32, [_vp, _vp, _i32, _DUPLICATE_CALLBACK, _vp]),
}


@functools.lru_cache(maxsize=None)
def _functions():
    """The record exports of the loaded library, with their C signatures."""
    lib = _native.library()
    bound = {}
    for name, (restype, argtypes) in _SIGNATURES.items():
        # A function object of its own, so that other modules' bindings stay as they are.
        function = getattr(lib, name)
        function = type(function).from_address(ctypes.addressof(function))
        function.restype, function.argtypes = restype, argtypes
        bound[name] = function
    return bound


def _error(code):
    return ZentrovaError(code)


def _record_buffer(record):
    data = bytes(record)
    return (ctypes.c_uint8 * max(len(data), 1)).from_buffer_copy(data or b"\0"), len(data)


def extract_record(image, dpi=500):
    """The whole finger of a 2-D uint8 gray image (rows x columns, any size up
    to 2048 a side at 500 dpi) scanned at `dpi`, as the bytes of an ISO record.
    Raises ExtractionRejected when the image holds no usable finger."""
    pixels = np.ascontiguousarray(image, dtype=np.uint8)
    if pixels.ndim != 2:
        raise ValueError("image must be a 2-D array (rows x columns)")
    height, width = pixels.shape
    record = (ctypes.c_uint8 * _RECORD_MAX_SIZE)()
    length = _i32(0)
    code = _functions()["ExtractRecord"](pixels.ctypes.data_as(_u8p), width, height, dpi, record,
                                         _RECORD_MAX_SIZE, ctypes.byref(length))
    if code == 0:
        raise ExtractionRejected(0, "image holds no usable finger")
    if code != 1:
        raise _error(code)
    return bytes(record[: length.value])


def compare_records(first, second):
    """The calibrated score (>= 0) of two records; the same either way round."""
    a, a_length = _record_buffer(first)
    b, b_length = _record_buffer(second)
    score = _i32(0)
    code = _functions()["CompareRecords"](a, a_length, b, b_length, ctypes.byref(score))
    if code != 1:
        raise _error(code)
    return score.value


class RecordGallery:
    """Records prepared once for the ranked search and deduplication, searched
    on a search object of `threads` threads (0: one per core). Close it (or use
    it as a context manager) to free the library's memory."""

    def __init__(self, records=(), threads=0):
        f = _functions()
        self._gallery = f["CreateRecordGallery"]()
        self._search = f["CreateSearch"](threads)
        if not self._gallery or not self._search:
            self.close()
            raise MemoryError("the library ran out of working memory")
        for record in records:
            self.add(record)

    def add(self, record):
        """Appends a record; returns its gallery index."""
        data, length = _record_buffer(record)
        index = _functions()["AddRecordToGallery"](self._gallery, data, length)
        if index < 0:
            raise _error(index)
        return index

    def __len__(self):
        return _functions()["RecordGallerySize"](self._gallery)

    def identify(self, probe, top=10, min_score=RECORD_SCORE_FMR_1E3):
        """The `top` best (index, score) with score >= min_score, best first,
        equal scores by gallery index."""
        data, length = _record_buffer(probe)
        slots = max(int(top), 1)
        indices = (_i32 * slots)()
        scores = (_i32 * slots)()
        found = _i32(0)
        code = _functions()["IdentifyRecordWith"](self._search, data, length, self._gallery,
                                                  min_score, int(top), indices, scores,
                                                  ctypes.byref(found))
        if code != 1:
            raise _error(code)
        return [(indices[k], scores[k]) for k in range(found.value)]

    def duplicates(self, min_score=RECORD_SCORE_FMR_1E4):
        """Every pair (first, second, score), first < second, scoring at least
        min_score, in increasing order."""
        pairs = []

        def report(_user, first, second, score, _done, _total):
            if first >= 0:
                pairs.append((first, second, score))
            return 0

        callback = _DUPLICATE_CALLBACK(report)
        code = _functions()["FindRecordDuplicatesWith"](self._search, self._gallery, min_score,
                                                        callback, None)
        if code != 1:
            raise _error(code)
        return pairs

    def close(self):
        f = _functions()
        if getattr(self, "_search", None):
            f["DestroySearch"](self._search)
        if getattr(self, "_gallery", None):
            f["DestroyRecordGallery"](self._gallery)
        self._search = self._gallery = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()


__all__ = [
    "RECORD_SCORE_FMR_1E2", "RECORD_SCORE_FMR_1E3", "RECORD_SCORE_FMR_1E4",
    "RECORD_SCORE_FMR_1E5", "extract_record", "compare_records", "RecordGallery",
]
