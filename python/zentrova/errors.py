"""Result codes of the C interface and the exceptions that carry them.

Every failure of a library call raises `ZentrovaError` (or a subclass) whose
`code` is the library's result code and `name` its name in the C headers
without the ``ZENTROVA_`` prefix::

    try:
        zentrova.extract(blank)
    except zentrova.ExtractionRejected as error:
        print(error.code, error.name)   # 0 REJECTED
"""

from __future__ import annotations

__all__ = [
    "OK", "REJECTED", "INVALID", "DEVICE_ERROR", "NO_MATCH", "NO_MEMORY", "BAD_GALLERY",
    "RECORD_BAD_MAGIC", "RECORD_BAD_LENGTH", "RECORD_TRUNCATED", "RECORD_FINGER_VIEWS",
    "RECORD_BAD_FIELD", "RECORD_RESOLUTION", "BUFFER_TOO_SMALL", "UNKNOWN_FORMAT",
    "SEARCH_BUSY", "FIT_BAD_SIZE", "FIT_BAD_RESOLUTION", "FIT_BAD_RULE",
    "ZentrovaError", "ExtractionRejected",
]

# Result codes of the C interface.
OK = 1
REJECTED = 0
INVALID = -1
DEVICE_ERROR = -2
NO_MATCH = -101
NO_MEMORY = -201
BAD_GALLERY = -301

# Result codes of the template exchange (include/zentrova/interop.h).
RECORD_BAD_MAGIC = -401
RECORD_BAD_LENGTH = -402
RECORD_TRUNCATED = -403
RECORD_FINGER_VIEWS = -404
RECORD_BAD_FIELD = -405
RECORD_RESOLUTION = -406
BUFFER_TOO_SMALL = -407
UNKNOWN_FORMAT = -408

# A call on a search object from inside its own callback (include/zentrova/search.h).
SEARCH_BUSY = -401

# Fitting an image to the frame (include/zentrova/fit.h).
FIT_BAD_SIZE = -601
FIT_BAD_RESOLUTION = -602
FIT_BAD_RULE = -603

_MESSAGES = {
    REJECTED: "image rejected: poor capture or no minutia found",
    INVALID: "invalid template or argument",
    DEVICE_ERROR: "scanner could not be opened or the capture failed",
    NO_MATCH: "templates do not match",
    NO_MEMORY: "the library ran out of working memory",
    BAD_GALLERY: "probe or gallery template with key or category out of range",
    RECORD_BAD_MAGIC: "not a finger minutiae record (format identifier or version)",
    RECORD_BAD_LENGTH: "record length disagrees with the data",
    RECORD_TRUNCATED: "record ends before its counts and lengths say",
    RECORD_FINGER_VIEWS: "record does not hold exactly one finger view",
    RECORD_BAD_FIELD: "record field out of range",
    RECORD_RESOLUTION: "record resolution is not 197 pixels per centimetre",
    BUFFER_TOO_SMALL: "output buffer too small",
    UNKNOWN_FORMAT: "format not known or not importable",
    FIT_BAD_SIZE: "image size out of range (1 to 8192 pixels a side)",
    FIT_BAD_RESOLUTION: "resolution out of range (50 to 10000 dpi, at most 8192 pixels a side "
                        "at 500 dpi)",
    FIT_BAD_RULE: "unknown fit rule",
}

# Each code's name; where two codes share a number, the first listed.
_NAMES: dict[int, str] = {}
for _name in __all__:
    if _name.isupper():
        _NAMES.setdefault(globals()[_name], _name)
del _name


def code_name(code: int) -> str:
    """The name of a result code as the C headers spell it without
    ``ZENTROVA_`` ("NO_MATCH" for -101); "UNKNOWN" for a number that is no code."""
    return _NAMES.get(code, "UNKNOWN")


class ZentrovaError(Exception):
    """A call of the library failed: `code` is its result code, `name` the
    code's name (see `code_name`)."""

    def __init__(self, code: int, message: str | None = None, *, name: str | None = None):
        self.code = code
        self.name = name or code_name(code)
        super().__init__(f"{message or _MESSAGES.get(code, 'library error')} "
                         f"({self.name}, result {code})")


class ExtractionRejected(ZentrovaError):
    """The image gave no template (result 0, REJECTED)."""
