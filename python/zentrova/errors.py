"""Result codes of the C interface and the exceptions that carry them.

Every failure of a library call raises `ZentrovaError` (or a subclass) whose
`code` is the library's result code and `name` its name in the C headers
(include/zentrova/result.h) without the ``ZENTROVA_`` prefix; the message is
the library's own text for the code (ZentrovaResultName)::

    try:
        zentrova.extract(blank)
    except zentrova.ExtractionRejected as error:
        print(error.code, error.name)   # 0 REJECTED
"""

from __future__ import annotations

# The codes are restated in _results (a C enumeration leaves no trace in the
# shared library); their texts come from the library itself.
from ._results import (
    BAD_GALLERY,
    BUFFER_TOO_SMALL,
    CODES,
    DEVICE_ERROR,
    EXTRACT_BAD_RESOLUTION,
    EXTRACT_BAD_SIZE,
    FIT_BAD_RESOLUTION,
    FIT_BAD_RULE,
    FIT_BAD_SIZE,
    EXTRACT_BAD_RESOLUTION,
    EXTRACT_BAD_SIZE,
    GALLERY_FULL,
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

__all__ = [
    "OK", "REJECTED", "INVALID", "DEVICE_ERROR", "NO_MATCH", "NO_MEMORY", "BAD_GALLERY",
    "SEARCH_BUSY", "RECORD_BAD_MAGIC", "RECORD_BAD_LENGTH", "RECORD_TRUNCATED",
    "RECORD_FINGER_VIEWS", "RECORD_BAD_FIELD", "RECORD_RESOLUTION", "BUFFER_TOO_SMALL",
    "UNKNOWN_FORMAT", "FIT_BAD_SIZE", "FIT_BAD_RESOLUTION", "FIT_BAD_RULE",
    "EXTRACT_BAD_SIZE", "EXTRACT_BAD_RESOLUTION", "GALLERY_FULL",
    "result_name", "code_name", "ZentrovaError", "ExtractionRejected",
]

_NAMES = {value: name for name, value in CODES.items()}


def code_name(code: int) -> str:
    """The name of a result code as result.h spells it without ``ZENTROVA_``.

    >>> zentrova.code_name(-101)
    'NO_MATCH'

    "UNKNOWN" for a number that is no result code."""
    return _NAMES.get(code, "UNKNOWN")


class ZentrovaError(Exception):
    """A call of the library failed: `code` is its result code, `name` the
    code's name (see `code_name`), the message the library's text for it or
    the call's own account."""

    def __init__(self, code: int, message: str | None = None):
        self.code = code
        self.name = code_name(code)
        super().__init__(f"{message or result_name(code)} ({self.name}, result {code})")


class ExtractionRejected(ZentrovaError):
    """The image gave no template (result 0, REJECTED)."""
