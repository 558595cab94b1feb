"""ctypes buffers for the library's arguments."""

import ctypes


def buffer(data, size=None, what="buffer"):
    """A ctypes uint8 array holding a copy of `data` (one byte when empty),
    checked to be `size` bytes when a size is given."""
    raw = bytes(data)
    if size is not None and len(raw) != size:
        raise ValueError(f"{what} must be {size} bytes, got {len(raw)}")
    return (ctypes.c_uint8 * len(raw)).from_buffer_copy(raw) if raw else (ctypes.c_uint8 * 1)()
