"""Capture from a fingerprint scanner."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

import numpy as np

from . import _native
from .errors import OK, REJECTED, ExtractionRejected, ZentrovaError
from .extraction import IMAGE_HEIGHT, IMAGE_WIDTH
from .template import TEMPLATE_SIZE, Template

__all__ = ["Capture", "capture"]


class Capture(NamedTuple):
    """A capture: the template and the 280 x 320 image it was extracted from
    (320 rows x 280 columns, fitted to the frame as `fit_frame` does)."""

    template: Template
    image: np.ndarray


def capture(port: int = 0) -> Capture:
    """Captures one print from the scanner on `port` and extracts its
    template, as GetFinger does: on Linux the port-th image-capturing device
    that libfprint lists, waiting up to five seconds for a finger.

    >>> shot = zentrova.capture(0)
    >>> shot.template, shot.image.shape
    (Template(pattern_class=2, ...), (320, 280))

    Raises ExtractionRejected (its `image` the capture, or the ridge map when
    no minutia was found) for a poor print, ZentrovaError DEVICE_ERROR when
    the scanner cannot be opened or the capture fails (no finger in time),
    NO_MEMORY when working memory runs out."""
    image = (ctypes.c_uint8 * (IMAGE_WIDTH * IMAGE_HEIGHT))()
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().GetFinger(int(port), image, feature)
    pixels = np.frombuffer(bytes(image), np.uint8).reshape(IMAGE_HEIGHT, IMAGE_WIDTH)
    if code == REJECTED:
        error = ExtractionRejected(code, "capture rejected: poor print or no minutia found")
        error.image = pixels
        raise error
    if code != OK:
        raise ZentrovaError(code, f"no capture from the scanner on port {port}"
                            if code == -2 else None)
    return Capture(Template(bytes(feature)), pixels)
