"""The loaded library's version."""

from __future__ import annotations

from . import _native

__all__ = ["library_version"]


def library_version() -> tuple[int, int, int]:
    """The loaded library's version as (major, minor, patch).

    >>> zentrova.library_version()
    (0, 1, 0)
    """
    number = _native.library().GetLibraryVersion()
    return number // 10000, number // 100 % 100, number % 100
