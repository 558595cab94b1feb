"""Templates: the 480 scrambled bytes the library hands out, their decoded
fields and their exchange records."""

from __future__ import annotations

import ctypes

import numpy as np

from . import _native
from ._buffers import buffer as _buffer
from .errors import OK, ZentrovaError

__all__ = ["TEMPLATE_SIZE", "MINUTIA_DTYPE", "SINGULAR_POINT_DTYPE", "Template", "scramble"]

TEMPLATE_SIZE = 480

FORMAT_ISO = 1
FORMAT_ANSI = 2
FORMAT_XYT = 3
_EXPORT_MAX_SIZE = 1024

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


def _keystream_applied(data):
    copy = _buffer(data)
    _native.library().Encoder(copy, len(data))
    return bytes(copy)


def scramble(data: bytes) -> bytes:
    """Scrambles or unscrambles bytes (the same operation), as `Encoder` does.

    >>> zentrova.scramble(zentrova.scramble(b"abc"))
    b'abc'
    """
    return _keystream_applied(bytes(data))


class Template:
    """A 480-byte template as the library hands it out (scrambled), with its
    fields decoded. Any function that takes a template also takes its bytes.

    >>> t = zentrova.Template(open("probe.bin", "rb").read())
    >>> t.minutiae[["x", "y", "direction"]][:2]
    array([(156, 110, 359), (264, 268, 0)], dtype=...)
    >>> zentrova.Template.from_iso(t.to_iso()) == t
    True
    """

    __slots__ = ("_data", "_plain", "_fields")

    def __init__(self, data: bytes):
        data = bytes(data)
        if len(data) != TEMPLATE_SIZE:
            raise ValueError(f"a template is {TEMPLATE_SIZE} bytes, got {len(data)}")
        self._data = data
        self._plain = None
        self._fields = None

    @classmethod
    def from_plain(cls, plain: bytes) -> Template:
        """A template from its unscrambled bytes."""
        return cls(scramble(_buffer(plain, TEMPLATE_SIZE, "template")))

    @property
    def data(self) -> bytes:
        """The scrambled bytes, as stored and passed to the library."""
        return self._data

    @property
    def plain(self) -> bytes:
        """The unscrambled bytes."""
        if self._plain is None:
            self._plain = _keystream_applied(self._data)
        return self._plain

    def __bytes__(self) -> bytes:
        return self._data

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Template) and other._data == self._data

    def __hash__(self) -> int:
        return hash(self._data)

    @property
    def fields(self) -> _native.TemplateFields:
        """The library's reading of the template (GetTemplateFields)."""
        if self._fields is None:
            fields = _native.TemplateFields()
            _native.library().GetTemplateFields(_buffer(self._data), ctypes.byref(fields))
            self._fields = fields
        return self._fields

    @property
    def pattern_class(self) -> int:
        return self.fields.pattern_class

    @property
    def ridge_density(self) -> int:
        """The central ridge-density value, the search key of `sorted_index`."""
        return self.fields.ridge_density

    @property
    def ridge_spacing(self) -> int:
        return self.fields.ridge_spacing

    @property
    def singular_points(self) -> np.ndarray:
        """Cores and deltas: x, y and direction (-1 for none)."""
        f = self.fields
        points = np.zeros(f.singular_count, SINGULAR_POINT_DTYPE)
        for i in range(f.singular_count):
            p = f.singular_points[i]
            points[i] = (p.x, p.y, p.direction)
        return points

    @property
    def minutiae(self) -> np.ndarray:
        """The minutiae as a structured array (see MINUTIA_DTYPE)."""
        f = self.fields
        minutiae = np.zeros(f.minutia_count, MINUTIA_DTYPE)
        for i in range(f.minutia_count):
            m = f.minutiae[i]
            minutiae[i] = (m.x, m.y, m.direction, m.kind, m.deviation, m.anisotropy)
        return minutiae

    def to_iso(self) -> bytes:
        """The ISO/IEC 19794-2:2005 finger minutiae record (bytes)."""
        return _export(self, FORMAT_ISO)

    def to_ansi(self) -> bytes:
        """The ANSI INCITS 378-2004 finger minutiae record (bytes)."""
        return _export(self, FORMAT_ANSI)

    def to_xyt(self) -> str:
        """The NBIS "x y theta quality" text (str) that bozorth3 reads."""
        return _export(self, FORMAT_XYT).decode("ascii")

    @classmethod
    def from_iso(cls, record: bytes) -> Template:
        """A template from an ISO/IEC 19794-2:2005 record."""
        return _import(record, FORMAT_ISO)

    @classmethod
    def from_ansi(cls, record: bytes) -> Template:
        """A template from an ANSI INCITS 378-2004 record."""
        return _import(record, FORMAT_ANSI)

    def __repr__(self) -> str:
        return (f"Template(pattern_class={self.pattern_class}, ridge_density={self.ridge_density}, "
                f"singular_points={len(self.singular_points)}, minutiae={len(self.minutiae)})")


def _export(template, format):
    out = (ctypes.c_uint8 * _EXPORT_MAX_SIZE)()
    length = ctypes.c_int32(0)
    code = _native.library().ExportMinutiaRecord(
        _buffer(template_bytes(template)), format, out, _EXPORT_MAX_SIZE, ctypes.byref(length))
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


def template_bytes(template: Template | bytes) -> bytes:
    """The 480 scrambled bytes of a Template or of anything bytes() takes."""
    if isinstance(template, Template):
        return template.data
    data = bytes(template)
    if len(data) != TEMPLATE_SIZE:
        raise ValueError(f"a template is {TEMPLATE_SIZE} bytes, got {len(data)}")
    return data
