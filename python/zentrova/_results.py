"""The library's result codes (include/zentrova/result.h) and their texts.

The numbers are restated here because a C enumeration leaves no trace in the
shared library; python/tests/test_results.py checks them against the header.
The texts come from the library itself (ZentrovaResultName).
"""

OK = 1
REJECTED = 0
INVALID = -1
DEVICE_ERROR = -2
NO_MATCH = -101
NO_MEMORY = -201
BAD_GALLERY = -301

# Search objects.
SEARCH_BUSY = -401

# Exchange records.
RECORD_BAD_MAGIC = -501
RECORD_BAD_LENGTH = -502
RECORD_TRUNCATED = -503
RECORD_FINGER_VIEWS = -504
RECORD_BAD_FIELD = -505
RECORD_RESOLUTION = -506
BUFFER_TOO_SMALL = -507
UNKNOWN_FORMAT = -508

# Fitting an image to the frame.
FIT_BAD_SIZE = -601
FIT_BAD_RESOLUTION = -602
FIT_BAD_RULE = -603

# Whole-finger records and their galleries.
EXTRACT_BAD_SIZE = -701
EXTRACT_BAD_RESOLUTION = -702
GALLERY_FULL = -711

# Every code above by its name, as result.h spells it without ZENTROVA_.
CODES = {name: value for name, value in globals().items() if name.isupper() and name != "CODES"}


def result_name(code):
    """The library's short text for a result code."""
    from . import _native

    lib = _native.library()
    if not hasattr(lib, "ZentrovaResultName"):
        return "library error"
    return lib.ZentrovaResultName(code).decode()
