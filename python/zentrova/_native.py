"""Loading of the Zentrova shared library and the C signature of every export.

`library()` returns the loaded library, the first found of:

1. the path in the environment variable ZENTROVA_LIBRARY;
2. a libzentrova.so* next to this package (where `pip install` of a checkout
   with a build puts a copy of the build's library);
3. the build tree of a source checkout the package runs from (build/default,
   then other build folders);
4. the system's library path (an installed package).
"""

import ctypes
import ctypes.util
import functools
import glob
import os

_u8p = ctypes.POINTER(ctypes.c_uint8)
_i32 = ctypes.c_int32
_i32p = ctypes.POINTER(ctypes.c_int32)

class SingularPointFields(ctypes.Structure):
    _fields_ = [("x", _i32), ("y", _i32), ("direction", _i32)]


class MinutiaFields(ctypes.Structure):
    _fields_ = [("x", _i32), ("y", _i32), ("direction", _i32), ("kind", _i32),
                ("deviation", _i32), ("anisotropy", _i32)]


class TemplateFields(ctypes.Structure):
    """ZentrovaTemplateFields of include/zentrova/template_fields.h."""
    _fields_ = [("pattern_class", _i32), ("ridge_density", _i32), ("ridge_spacing", _i32),
                ("singular_count", _i32), ("singular_points", SingularPointFields * 2),
                ("minutia_count", _i32), ("minutiae", MinutiaFields * 57)]


# FindDuplicates' callback: (user, first, second, score, done, total) -> 0 to go on.
DUPLICATE_CALLBACK = ctypes.CFUNCTYPE(_i32, ctypes.c_void_p, _i32, _i32, _i32, ctypes.c_int64,
                                      ctypes.c_int64)

# ExtractFeaturesObserved's observer: (stage, width, height, pixels, user).
STAGE_OBSERVER = ctypes.CFUNCTYPE(None, ctypes.c_char_p, _i32, _i32, _u8p, ctypes.c_void_p)


class Fit(ctypes.Structure):
    """ZentrovaFit (include/zentrova/fit.h)."""

    _fields_ = [("width", _i32), ("height", _i32), ("left", _i32), ("top", _i32), ("rule", _i32)]


# The terms of a comparison's score (ZentrovaScoreTerms in zentrova/debug.h).
SCORE_TERM_NAMES = (
    "score", "threshold", "pass", "stop", "prealigned", "second_pairs", "window_sum",
    "rotation_sum", "rotation_degrees", "shift_x", "shift_y", "kept_after_crop", "leaders",
    "leader_sum", "normalised", "doubled", "direction_agreed", "base", "leader_shared",
    "confirmed", "corresponding", "sharpness_x", "sharpness_y", "sharp_peak", "verified",
    "verification", "singular_proximity")


class ScoreTerms(ctypes.Structure):
    _fields_ = [(name, _i32) for name in SCORE_TERM_NAMES]


# name: (restype, argtypes). Every export of the library is listed here, the
# optional ones (added by later versions) in _OPTIONAL.
_SIGNATURES = {
    "Encoder": (_i32, [_u8p, _i32]),
    "GetFinger": (_i32, [_i32, _u8p, _u8p]),
    "ExtractFeatures": (_i32, [_u8p, _i32, _i32, _u8p]),
    "GetSortedIndex": (_i32, [_u8p, _u8p, _i32, _i32p]),
    "MatchFinger": (_i32, [_u8p, _u8p, _i32]),
    "MatchFingerScore": (_i32, [_u8p, _u8p, _i32, _i32p]),
    "CollectFeature": (_i32, [_u8p, _u8p, _u8p, _u8p]),
    "DisplayImage": (_i32, [ctypes.c_void_p, _i32, _i32, _i32, _i32, _u8p, _i32, _i32]),
    "DESEncode1": (_i32, [_u8p, _u8p, _u8p]),
    "DESEncode0": (_i32, [_u8p, _u8p, _u8p, _i32]),
    "DESDecode": (_i32, [_u8p, _u8p, _u8p]),
    "ExtractFeaturesObserved": (_i32, [_u8p, _i32, _i32, _u8p, ctypes.c_void_p, ctypes.c_void_p]),
    "GetLibraryVersion": (_i32, []),
}

# Exports that an older library may lack; bound when present.
_OPTIONAL = {
    "ExportMinutiaRecord": (_i32, [_u8p, _i32, _u8p, _i32, _i32p]),
    "ImportMinutiaRecord": (_i32, [_u8p, _i32, _i32, _u8p]),
    "IdentifyFinger": (_i32, [_u8p, _u8p, _i32, _i32, _i32, _i32p, _i32p]),
    "FindDuplicates": (_i32, [_u8p, _i32, _i32, _i32, DUPLICATE_CALLBACK, ctypes.c_void_p]),
    "GetTemplateFields": (_i32, [_u8p, ctypes.POINTER(TemplateFields)]),
    "GetLevelThreshold": (_i32, [_i32]),
    "CreateSearch": (ctypes.c_void_p, [_i32]),
    "DestroySearch": (None, [ctypes.c_void_p]),
    "IdentifyFingerWith": (_i32, [ctypes.c_void_p, _u8p, _u8p, _i32, _i32, _i32p, _i32p]),
    "FindDuplicatesWith": (_i32, [ctypes.c_void_p, _u8p, _i32, _i32, DUPLICATE_CALLBACK,
                                  ctypes.c_void_p]),
    "FitToFrame": (_i32, [_u8p, _i32, _i32, _i32, _i32, _i32, _u8p, ctypes.POINTER(Fit)]),
    "ZentrovaResultName": (ctypes.c_char_p, [_i32]),
    "MatchFingerExplained": (_i32, [_u8p, _u8p, _i32, ctypes.POINTER(ScoreTerms)]),
}

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))
_SOURCE_ROOT = os.path.dirname(os.path.dirname(_PACKAGE_DIR))


def _candidates():
    override = os.environ.get("ZENTROVA_LIBRARY")
    if override:
        # An explicit choice is never second-guessed: a wrong path is an error.
        return [override]
    found = sorted(glob.glob(os.path.join(_PACKAGE_DIR, "libzentrova.so*")))
    for build in ("default", "release", "bench"):
        path = os.path.join(_SOURCE_ROOT, "build", build, "libzentrova.so")
        if os.path.exists(path):
            found.append(path)
    system = ctypes.util.find_library("zentrova")
    found.append(system or "libzentrova.so.0")
    return found


def _bind(lib, name, signature):
    function = getattr(lib, name)
    function.restype, function.argtypes = signature


@functools.lru_cache(maxsize=None)
def library():
    """The loaded library with every export's restype and argtypes set."""
    errors = []
    for path in _candidates():
        try:
            lib = ctypes.CDLL(path)
        except OSError as error:
            errors.append(f"{path}: {error}")
            continue
        for name, signature in _SIGNATURES.items():
            _bind(lib, name, signature)
        for name, signature in _OPTIONAL.items():
            if hasattr(lib, name):
                _bind(lib, name, signature)
        lib.zentrova_path = path
        return lib
    raise OSError("libzentrova not found (set ZENTROVA_LIBRARY to its path): " + "; ".join(errors))


def has(name):
    """True when the loaded library exports `name`."""
    return hasattr(library(), name)


def bytes_pointer(buffer):
    """A uint8 pointer to a ctypes buffer or array."""
    return ctypes.cast(buffer, _u8p)


def function(name):
    """The export `name` of the loaded library; OSError when a library older
    than this module lacks it."""
    lib = library()
    if not hasattr(lib, name):
        raise OSError(f"{lib.zentrova_path} has no {name}: the library is older than this module")
    return getattr(lib, name)
