"""Result codes of the C interface and the exceptions that carry them."""

__all__ = [
    "OK", "REJECTED", "INVALID", "DEVICE_ERROR", "NO_MATCH", "NO_MEMORY", "BAD_GALLERY",
    "RECORD_BAD_MAGIC", "RECORD_BAD_LENGTH", "RECORD_TRUNCATED", "RECORD_FINGER_VIEWS",
    "RECORD_BAD_FIELD", "RECORD_RESOLUTION", "BUFFER_TOO_SMALL", "UNKNOWN_FORMAT",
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
}


class ZentrovaError(Exception):
    """A call of the library failed; `code` is its result code."""

    def __init__(self, code, message=None):
        self.code = code
        super().__init__(f"{message or _MESSAGES.get(code, 'library error')} (result {code})")


class ExtractionRejected(ZentrovaError):
    """The image gave no template (result 0)."""
