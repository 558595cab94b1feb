"""Extraction: from a gray image of any size to a template, and a look at
every stage on the way.

An image is a 2-D ``uint8`` array (rows x columns), a PIL image, the path of
an image file PIL reads (TIFF, PNG, JPEG, BMP, PGM, ...), or 89,600 bytes of
a 280 x 320 image row after row. Colour is turned gray as the command-line
program does (luma weights 77, 150 and 29 in 1/256, transparency laid on
white). Images of another size than 280 x 320 are fitted to that frame first
(`fit_frame`), after resampling to 500 dpi when their resolution is given.
"""

from __future__ import annotations

import ctypes
import os
from typing import TYPE_CHECKING, NamedTuple, Tuple, Union

import numpy as np

from . import _native
from ._buffers import buffer as _buffer
from .errors import OK, REJECTED, ExtractionRejected, ZentrovaError
from .template import TEMPLATE_SIZE, Template

if TYPE_CHECKING:
    import PIL.Image

__all__ = ["IMAGE_WIDTH", "IMAGE_HEIGHT", "Frame", "Stages", "extract", "fit_frame", "stages",
           "read_image"]

IMAGE_WIDTH = 280
IMAGE_HEIGHT = 320

ImageLike = Union[np.ndarray, "PIL.Image.Image", str, os.PathLike, bytes, bytearray, memoryview]
Dpi = Union[None, int, Tuple[int, int], str]

# The rules of include/zentrova/fit.h.
_RULES = {"auto": 0, "centre": 1, "center": 1, "finger": 2}
_RULE_NAMES = {1: "centre", 2: "finger", 3: "none"}


class Frame(NamedTuple):
    """An image fitted to the 280 x 320 frame: `image` (320 rows x 280
    columns), the size of the source at 500 dpi (after any resampling), the
    corner of the window in it (negative where the frame reaches past the
    image's left or top edge, white there) and the rule that placed it:
    "centre", "finger" or "none" (the image was 280 x 320 already)."""

    image: np.ndarray
    width: int
    height: int
    left: int
    top: int
    rule: str


class Stages(dict):
    """Each stage's picture of one extraction, by stage name in the order the
    stages ran ("input", "normalized", "orientation", ..., "skeleton"), as
    2-D uint8 arrays; `template` is the template (None when the image was
    rejected) and `code` the extraction's result code."""

    template: Template | None
    code: int


def _from_pil(image: PIL.Image.Image) -> np.ndarray:
    mode = image.mode
    if mode.startswith("I;16") or mode == "I":
        # 16-bit samples by their high byte, as the command line takes them.
        wide = np.asarray(image).astype(np.int64)
        return np.ascontiguousarray(np.clip(wide >> 8, 0, 255).astype(np.uint8))
    if mode not in ("L", "LA", "RGB", "RGBA"):
        image = image.convert("RGBA" if mode in ("P", "PA", "CMYK") else "L")
        mode = image.mode
    pixels = np.asarray(image, dtype=np.uint8).astype(np.int32)
    if mode in ("L", "LA"):
        gray = pixels if mode == "L" else pixels[..., 0]
    else:
        gray = (77 * pixels[..., 0] + 150 * pixels[..., 1] + 29 * pixels[..., 2] + 128) >> 8
    if mode in ("LA", "RGBA"):
        alpha = pixels[..., -1]
        gray = (gray * alpha + 255 * (255 - alpha) + 127) // 255
    return np.ascontiguousarray(gray, dtype=np.uint8)


def _rounded(value) -> int:
    value = float(value)
    return int(value + 0.5) if value > 0 else 0


def _pil_dpi(image: PIL.Image.Image) -> tuple[int, int] | None:
    """The resolution an image file states, read as the command-line program
    reads it: a TIFF's resolution tags unless its unit is "none", a PNG's
    pHYs in pixels per metre, a JPEG's JFIF density in inches or
    centimetres."""
    if image.format == "TIFF":
        tags = getattr(image, "tag_v2", {})
        unit = tags.get(296, 2)  # ResolutionUnit, inches unless stated
        if unit == 1 or 282 not in tags or 283 not in tags:
            return None
        scale = 2.54 if unit == 3 else 1.0
        dpi = (_rounded(float(tags[282]) * scale), _rounded(float(tags[283]) * scale))
    else:
        stated = image.info.get("dpi")
        if not stated or len(stated) != 2:
            return None
        dpi = (_rounded(stated[0]), _rounded(stated[1]))
    return dpi if min(dpi) > 0 else None


def read_image(image: ImageLike) -> tuple[np.ndarray, tuple[int, int] | None]:
    """The gray pixels of an image (see the module's notes) as a C-contiguous
    2-D uint8 array, and the resolution its file or PIL image states (None
    when it states none).

    >>> pixels, dpi = zentrova.read_image("101_1.tif")     # an FVC2002 original
    >>> pixels.shape, dpi                                  # its file states no resolution
    ((374, 388), None)
    """
    if isinstance(image, np.ndarray):
        if image.dtype != np.uint8 or image.ndim != 2:
            raise ValueError(f"image must be a 2-D uint8 array, got {image.ndim}-D {image.dtype}")
        return np.ascontiguousarray(image), None
    if isinstance(image, (bytes, bytearray, memoryview)):
        data = bytes(image)
        if len(data) != IMAGE_WIDTH * IMAGE_HEIGHT:
            raise ValueError(f"image bytes must be {IMAGE_WIDTH * IMAGE_HEIGHT} bytes "
                             f"(280 x 320), got {len(data)}")
        return np.frombuffer(data, np.uint8).reshape(IMAGE_HEIGHT, IMAGE_WIDTH), None
    from PIL import Image

    if isinstance(image, (str, os.PathLike)):
        with Image.open(image) as opened:
            opened.load()
            return _from_pil(opened), _pil_dpi(opened)
    if isinstance(image, Image.Image):
        return _from_pil(image), _pil_dpi(image)
    raise TypeError(f"not an image: {type(image).__name__} (a 2-D uint8 array, a PIL image, "
                    "a path or 89600 bytes)")


def _resolution(dpi: Dpi, stated: tuple[int, int] | None) -> tuple[int, int]:
    if dpi is None:
        return 0, 0
    if dpi == "auto":
        if stated is None:
            raise ValueError("dpi='auto': the image states no resolution; give dpi=N")
        return stated
    if isinstance(dpi, str):
        raise ValueError(f"dpi must be a number, a pair, 'auto' or None, not {dpi!r}")
    if isinstance(dpi, (tuple, list)):
        dpi_x, dpi_y = dpi
        return int(dpi_x), int(dpi_y)
    return int(dpi), int(dpi)


def fit_frame(image: ImageLike, fit: str = "finger", dpi: Dpi = None) -> Frame:
    """Fits an image of any size to the 280 x 320 frame the extraction takes,
    as the library's FitToFrame does (and the command-line program's --fit
    and --dpi).

    fit: "finger" centres the window on the finger (on the 16 x 16 blocks
    whose gray levels vary more than the image's average block), "centre"
    crops or pads with white around the centre, "auto" is "finger" except
    that a 280 x 320 image is taken as it is (as both rules take it).
    dpi: None takes the image as it is (as scanned at 500 dpi); a number, or
    a pair (horizontal, vertical), resamples from that resolution to 500 dpi
    first; "auto" takes the resolution the file or PIL image states.

    >>> frame = zentrova.fit_frame("101_1.tif", fit="finger")
    >>> frame.image.shape, frame.left, frame.top, frame.rule
    ((320, 280), 73, 11, 'finger')

    Raises ValueError for an unknown rule or resolution argument, and
    ZentrovaError for a size (FIT_BAD_SIZE) or resolution
    (FIT_BAD_RESOLUTION) out of range."""
    pixels, stated = read_image(image)
    return _fit(pixels, stated, fit, dpi)


def _fit(pixels: np.ndarray, stated, fit: str, dpi: Dpi) -> Frame:
    rule = _RULES.get(fit)
    if rule is None:
        raise ValueError(f"fit must be 'finger', 'centre' or 'auto', not {fit!r}")
    dpi_x, dpi_y = _resolution(dpi, stated)
    height, width = pixels.shape
    if (dpi_x, dpi_y) == (0, 0) and (height, width) == (IMAGE_HEIGHT, IMAGE_WIDTH):
        # Every rule takes the frame as it is (and an older library has no FitToFrame).
        return Frame(pixels.copy(), width, height, 0, 0, "none")
    frame = np.empty((IMAGE_HEIGHT, IMAGE_WIDTH), np.uint8)
    info = _native.Fit()
    code = _native.function("FitToFrame")(
        pixels.ctypes.data_as(ctypes.POINTER(ctypes.c_uint8)), width, height, dpi_x, dpi_y, rule,
        frame.ctypes.data_as(ctypes.POINTER(ctypes.c_uint8)), ctypes.byref(info))
    if code != OK:
        at = f" at {dpi_x} x {dpi_y} dpi" if dpi_x or dpi_y else ""
        raise ZentrovaError(code, f"cannot fit a {width} x {height} image{at} to the frame"
                            if code < -600 else None)
    return Frame(frame, info.width, info.height, info.left, info.top, _RULE_NAMES[info.rule])


def _frame_buffer(image: ImageLike, fit: str, dpi: Dpi):
    """The 280 x 320 frame of an image in a ctypes buffer the extraction may
    write into."""
    pixels, stated = read_image(image)
    return _buffer(_fit(pixels, stated, fit, dpi).image.tobytes())


def _extracted(code: int, feature) -> Template:
    if code == REJECTED:
        raise ExtractionRejected(code)
    if code != OK:
        raise ZentrovaError(code)
    return Template(bytes(feature))


def extract(image: ImageLike, fit: str = "finger", dpi: Dpi = None) -> Template:
    """The template of a gray image of any size (see the module's notes),
    fitted to the frame first by `fit` after resampling from `dpi` (see
    `fit_frame`). The image is not changed.

    >>> from PIL import Image
    >>> probe = zentrova.extract(Image.open("101_1.tif"))    # 388 x 374
    >>> probe = zentrova.extract("101_1.tif", fit="centre")
    >>> probe = zentrova.extract(np.zeros((480, 640), np.uint8) + 255)
    Traceback (most recent call last):
    zentrova.errors.ExtractionRejected: rejected (REJECTED, result 0)

    Raises ExtractionRejected when the image gives no template, ValueError or
    TypeError for what is no image."""
    pixels = _frame_buffer(image, fit, dpi)
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().ExtractFeatures(pixels, IMAGE_WIDTH, IMAGE_HEIGHT, feature)
    return _extracted(code, feature)


def stages(image: ImageLike, fit: str = "finger", dpi: Dpi = None) -> Stages:
    """Extracts the template of an image as `extract` does and keeps the
    picture of every stage (a stage that runs twice keeps its last one).

    >>> seen = zentrova.stages("101_1.tif")
    >>> list(seen)[:3], seen["skeleton"].shape, seen.template
    (['input', 'contrast-checked', 'saturated-border'], (320, 280), Template(...))

    Unlike `extract`, a rejected image raises nothing: its stages up to the
    rejection are there, `template` is None and `code` REJECTED."""
    pixels = _frame_buffer(image, fit, dpi)
    feature = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    seen = Stages()

    def observe(stage, width, height, data, _user):
        size = width * height
        name = stage.decode()
        seen.pop(name, None)
        seen[name] = np.ctypeslib.as_array(data, (size,)).copy().reshape(height, width)

    observer = _native.STAGE_OBSERVER(observe)
    code = _native.library().ExtractFeaturesObserved(
        pixels, IMAGE_WIDTH, IMAGE_HEIGHT, feature, ctypes.cast(observer, ctypes.c_void_p), None)
    if code not in (OK, REJECTED):
        raise ZentrovaError(code)
    seen.code = code
    seen.template = Template(bytes(feature)) if code == OK else None
    return seen
