"""Zentrova fingerprint recognition from Python.

    import numpy as np, zentrova
    probe = zentrova.extract(image)          # 320 x 280 uint8 array (rows x columns)
    result = zentrova.match(probe, stored)   # Match(matched=True, score=87, code=1)
    probe.minutiae["x"], probe.minutiae["direction"]

Templates are `Template` objects holding the 480 scrambled bytes the C
interface passes; any function that takes a template also takes those bytes.
Failures raise `ZentrovaError` carrying the library's result code.
"""

import collections
import ctypes

import numpy as np

from . import _native

TEMPLATE_SIZE = 480
IMAGE_WIDTH = 280
IMAGE_HEIGHT = 320

# Result codes of the C interface (include/zentrova/result.h).
from ._results import (  # noqa: E402,F401
    BAD_GALLERY,
    BUFFER_TOO_SMALL,
    DEVICE_ERROR,
    INVALID,
    NO_MATCH,
    NO_MEMORY,
    OK,
    RECORD_BAD_FIELD,
    RECORD_BAD_LENGTH,
    RECORD_BAD_MAGIC,
    RECORD_FINGER_VIEWS,
    RECORD_RESOLUTION,
    RECORD_TRUNCATED,
    REJECTED,
    SEARCH_BUSY,
    UNKNOWN_FORMAT,
    result_name,
)

FORMAT_ISO = 1
FORMAT_ANSI = 2
FORMAT_XYT = 3
_EXPORT_MAX_SIZE = 1024


class ZentrovaError(Exception):
    """A call of the library failed; `code` is its result code."""

    def __init__(self, code, message=None):
        self.code = code
        super().__init__(f"{message or result_name(code)} (result {code})")


class ExtractionRejected(ZentrovaError):
    """The image gave no template (result 0)."""


MINUTIA_DTYPE = np.dtype(
    [
        ("x", np.int16),
        ("y", np.int16),
        ("direction", np.int16),  # whole degrees 0..359, counter-clockwise on screen
        ("kind", np.uint8),  # 0 ridge ending, 1 bifurcation
        ("deviation", np.uint8),  # orientation deviation 0..255, 0 = uniform
        ("anisotropy", np.uint8),  # 0..63
    ]
)

SINGULAR_POINT_DTYPE = np.dtype([("x", np.int16), ("y", np.int16), ("direction", np.int16)])

Match = collections.namedtuple("Match", "matched score code")
Match.__doc__ = """Outcome of a comparison: the decision at the level, the score (0 when
the pattern classes were incompatible and no comparison ran) and the result code."""


def _buffer(data, size=None, what="buffer"):
    raw = bytes(data)
    if size is not None and len(raw) != size:
        raise ValueError(f"{what} must be {size} bytes, got {len(raw)}")
    return (ctypes.c_uint8 * len(raw)).from_buffer_copy(raw) if raw else (ctypes.c_uint8 * 1)()


def _keystream_applied(data):
    copy = _buffer(data)
    _native.library().Encoder(copy, len(data))
    return bytes(copy)


def scramble(data):
    """Scrambles or unscrambles bytes (the same operation), as `Encoder` does."""
    return _keystream_applied(bytes(data))


class Template:
    """A 480-byte template as the library hands it out (scrambled), with its
    fields decoded."""

    __slots__ = ("_data", "_plain", "_fields")

    def __init__(self, data):
        data = bytes(data)
        if len(data) != TEMPLATE_SIZE:
            raise ValueError(f"a template is {TEMPLATE_SIZE} bytes, got {len(data)}")
        self._data = data
        self._plain = None
        self._fields = None

    @classmethod
    def from_plain(cls, plain):
        """A template from its unscrambled bytes."""
        return cls(scramble(_buffer(plain, TEMPLATE_SIZE, "template")))

    @property
    def data(self):
        """The scrambled bytes, as stored and passed to the library."""
        return self._data

    @property
    def plain(self):
        """The unscrambled bytes."""
        if self._plain is None:
            self._plain = _keystream_applied(self._data)
        return self._plain

    def __bytes__(self):
        return self._data

    def __eq__(self, other):
        return isinstance(other, Template) and other._data == self._data

    def __hash__(self):
        return hash(self._data)

    @property
    def fields(self):
        """The library's reading of the template (GetTemplateFields)."""
        if self._fields is None:
            fields = _native.TemplateFields()
            _native.library().GetTemplateFields(_buffer(self._data), ctypes.byref(fields))
            self._fields = fields
        return self._fields

    @property
    def pattern_class(self):
        return self.fields.pattern_class

    @property
    def ridge_density(self):
        """The central ridge-density value, the search key of `sorted_index`."""
        return self.fields.ridge_density

    @property
    def ridge_spacing(self):
        return self.fields.ridge_spacing

    @property
    def singular_points(self):
        """Cores and deltas: x, y and direction (-1 for none)."""
        f = self.fields
        points = np.zeros(f.singular_count, SINGULAR_POINT_DTYPE)
        for i in range(f.singular_count):
            p = f.singular_points[i]
            points[i] = (p.x, p.y, p.direction)
        return points

    @property
    def minutiae(self):
        """The minutiae as a structured array (see MINUTIA_DTYPE)."""
        f = self.fields
        minutiae = np.zeros(f.minutia_count, MINUTIA_DTYPE)
        for i in range(f.minutia_count):
            m = f.minutiae[i]
            minutiae[i] = (m.x, m.y, m.direction, m.kind, m.deviation, m.anisotropy)
        return minutiae

    def to_iso(self):
        """The ISO/IEC 19794-2:2005 finger minutiae record (bytes)."""
        return _export(self, FORMAT_ISO)

    def to_ansi(self):
        """The ANSI INCITS 378-2004 finger minutiae record (bytes)."""
        return _export(self, FORMAT_ANSI)

    def to_xyt(self):
        """The NBIS "x y theta quality" text (str) that bozorth3 reads."""
        return _export(self, FORMAT_XYT).decode("ascii")

    @classmethod
    def from_iso(cls, record):
        """A template from an ISO/IEC 19794-2:2005 record."""
        return _import(record, FORMAT_ISO)

    @classmethod
    def from_ansi(cls, record):
        """A template from an ANSI INCITS 378-2004 record."""
        return _import(record, FORMAT_ANSI)

    def __repr__(self):
        return (f"Template(pattern_class={self.pattern_class}, ridge_density={self.ridge_density}, "
                f"singular_points={len(self.singular_points)}, minutiae={len(self.minutiae)})")


def _export(template, format):
    out = (ctypes.c_uint8 * _EXPORT_MAX_SIZE)()
    length = ctypes.c_int32(0)
    code = _native.library().ExportMinutiaRecord(
        _buffer(_template_bytes(template)), format, out, _EXPORT_MAX_SIZE, ctypes.byref(length))
    if code != OK:
        raise ZentrovaError(code)
    return bytes(out[: length.value])


def _import(record, format):
    data = bytes(record)
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().ImportMinutiaRecord(_buffer(data), len(data), format, feature)
    if code != OK:
        raise ZentrovaError(code)
    return Template(bytes(feature))


def _template_bytes(template):
    if isinstance(template, Template):
        return template.data
    data = bytes(template)
    if len(data) != TEMPLATE_SIZE:
        raise ValueError(f"a template is {TEMPLATE_SIZE} bytes, got {len(data)}")
    return data


def _image_bytes(image):
    if isinstance(image, np.ndarray):
        if image.dtype != np.uint8 or image.ndim != 2:
            raise ValueError(f"image must be a 2-D uint8 array, got {image.ndim}-D {image.dtype}")
        if image.shape != (IMAGE_HEIGHT, IMAGE_WIDTH):
            raise ValueError(f"image must be {IMAGE_HEIGHT} rows x {IMAGE_WIDTH} columns, "
                             f"got {image.shape[0]} x {image.shape[1]}")
        return np.ascontiguousarray(image).tobytes()
    data = bytes(image)
    if len(data) != IMAGE_WIDTH * IMAGE_HEIGHT:
        raise ValueError(f"image must be {IMAGE_WIDTH * IMAGE_HEIGHT} bytes, got {len(data)}")
    return data


def extract(image):
    """The template of a 280 x 320 gray image: a 2-D uint8 array of 320 rows
    and 280 columns, or 89,600 bytes row after row. The image is not changed.
    Raises ExtractionRejected when the image gives no template."""
    pixels = _buffer(_image_bytes(image))
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().ExtractFeatures(pixels, IMAGE_WIDTH, IMAGE_HEIGHT, feature)
    if code == REJECTED:
        raise ExtractionRejected(code)
    if code != OK:
        raise ZentrovaError(code)
    return Template(bytes(feature))


def match(first, second, level=2):
    """Compares two templates at security level 0..4; returns a Match.
    Raises ZentrovaError (-1) when a template is invalid."""
    score = ctypes.c_int32(0)
    code = _native.library().MatchFingerScore(
        _buffer(_template_bytes(first)), _buffer(_template_bytes(second)), int(level),
        ctypes.byref(score))
    if code not in (OK, NO_MATCH, REJECTED):
        raise ZentrovaError(code)
    return Match(code == OK, score.value, code)


def enrol(first, second, third):
    """Merges three templates of one finger into one enrolment template.
    Raises ZentrovaError (-1) when the merge is refused or a template is invalid."""
    merged = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().CollectFeature(
        _buffer(_template_bytes(first)), _buffer(_template_bytes(second)),
        _buffer(_template_bytes(third)), merged)
    if code != OK:
        raise ZentrovaError(code, "merge refused, invalid template or no minutia")
    return Template(bytes(merged))


def _gallery_bytes(gallery):
    if isinstance(gallery, (bytes, bytearray, memoryview)):
        data = bytes(gallery)
        if len(data) % TEMPLATE_SIZE:
            raise ValueError(f"gallery bytes must be a multiple of {TEMPLATE_SIZE}")
        return data, len(data) // TEMPLATE_SIZE
    entries = [_template_bytes(t) for t in gallery]
    return b"".join(entries), len(entries)


def sorted_index(probe, gallery):
    """The order (an int32 array of gallery indices) in which to compare the
    probe with a gallery (a sequence of templates, or their bytes joined)."""
    data, count = _gallery_bytes(gallery)
    order = (ctypes.c_int32 * max(count, 1))()
    code = _native.library().GetSortedIndex(
        _buffer(_template_bytes(probe)), _buffer(data), count, order)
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
        _buffer(_template_bytes(probe)), _buffer(data), count, int(level), int(threads),
        ctypes.byref(found), scores)
    if code not in (OK, NO_MATCH):
        raise ZentrovaError(code)
    return Identification(found.value if code == OK else None,
                          np.array(scores[:count], dtype=np.int32) if with_scores else None)


def _des_block(data, what):
    return _buffer(data, 8, what)


def des_encode1(block, key):
    """DES encryption of one 8-byte block under an 8-byte key."""
    output = (ctypes.c_uint8 * 8)()
    _native.library().DESEncode1(_des_block(block, "block"), output, _des_block(key, "key"))
    return bytes(output)


def des_encode0(data, key):
    """DES encryption of up to 8 bytes, padded with 0xFA to a block."""
    data = bytes(data)
    if len(data) > 8:
        raise ValueError("DESEncode0 takes at most 8 bytes")
    block = _buffer(data.ljust(8, b"\xfa"))
    output = (ctypes.c_uint8 * 8)()
    _native.library().DESEncode0(block, output, _des_block(key, "key"), len(data))
    return bytes(output)


def des_decode(block, key):
    """DES decryption of one block: (the 8 bytes, the length before the first 0xFA)."""
    output = (ctypes.c_uint8 * 8)()
    length = _native.library().DESDecode(_des_block(block, "block"), output,
                                         _des_block(key, "key"))
    return bytes(output), length


def library_version():
    """The loaded library's version as (major, minor, patch)."""
    number = _native.library().GetLibraryVersion()
    return number // 10000, number // 100 % 100, number % 100


__all__ = [
    "TEMPLATE_SIZE", "IMAGE_WIDTH", "IMAGE_HEIGHT", "MINUTIA_DTYPE", "SINGULAR_POINT_DTYPE",
    "ZentrovaError", "ExtractionRejected", "Template", "Match", "extract", "match", "enrol",
    "sorted_index", "identify", "Identification", "scramble", "des_encode0", "des_encode1", "des_decode", "library_version",
]
