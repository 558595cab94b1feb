"""Result codes of the C interface and the exceptions that carry them."""

# The codes are restated in _results (a C enumeration leaves no trace in the
# shared library); their texts come from the library itself.
from ._results import (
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

__all__ = [
    "OK", "REJECTED", "INVALID", "DEVICE_ERROR", "NO_MATCH", "NO_MEMORY", "BAD_GALLERY",
    "SEARCH_BUSY", "RECORD_BAD_MAGIC", "RECORD_BAD_LENGTH", "RECORD_TRUNCATED",
    "RECORD_FINGER_VIEWS", "RECORD_BAD_FIELD", "RECORD_RESOLUTION", "BUFFER_TOO_SMALL",
    "UNKNOWN_FORMAT", "result_name", "ZentrovaError", "ExtractionRejected",
]


class ZentrovaError(Exception):
    """A call of the library failed; `code` is its result code."""

    def __init__(self, code, message=None):
        self.code = code
        super().__init__(f"{message or result_name(code)} (result {code})")


class ExtractionRejected(ZentrovaError):
    """The image gave no template (result 0)."""
