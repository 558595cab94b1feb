"""The loaded library's version."""

from . import _native

__all__ = ["library_version"]


def library_version():
    """The loaded library's version as (major, minor, patch)."""
    number = _native.library().GetLibraryVersion()
    return number // 10000, number // 100 % 100, number % 100
