"""Extraction: the template of a gray image."""

import ctypes

import numpy as np

from . import _native
from ._buffers import buffer as _buffer
from .errors import OK, REJECTED, ExtractionRejected, ZentrovaError
from .template import TEMPLATE_SIZE, Template

__all__ = ["IMAGE_WIDTH", "IMAGE_HEIGHT", "extract"]

IMAGE_WIDTH = 280
IMAGE_HEIGHT = 320


def _image_bytes(image):
    if isinstance(image, np.ndarray):
        if image.dtype != np.uint8 or image.ndim != 2:
            raise ValueError(f"image must be a 2-D uint8 array, got {image.ndim}-D {image.dtype}")
        if image.shape != (IMAGE_HEIGHT, IMAGE_WIDTH):
            raise ValueError(f"image must be {IMAGE_HEIGHT} rows x {IMAGE_WIDTH} columns, "
                             f"got {image.shape[0]} x {image.shape[1]}")
        return np.ascontiguousarray(image).tobytes()
    data = bytes(image)
    if len(data) != IMAGE_WIDTH * IMAGE_HEIGHT:
        raise ValueError(f"image must be {IMAGE_WIDTH * IMAGE_HEIGHT} bytes, got {len(data)}")
    return data


def extract(image):
    """The template of a 280 x 320 gray image: a 2-D uint8 array of 320 rows
    and 280 columns, or 89,600 bytes row after row. The image is not changed.
    Raises ExtractionRejected when the image gives no template."""
    pixels = _buffer(_image_bytes(image))
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().ExtractFeatures(pixels, IMAGE_WIDTH, IMAGE_HEIGHT, feature)
    if code == REJECTED:
        raise ExtractionRejected(code)
    if code != OK:
        raise ZentrovaError(code)
    return Template(bytes(feature))
