"""Zentrova fingerprint recognition from Python.

    import numpy as np, zentrova
    probe = zentrova.extract(image)          # 320 x 280 uint8 array (rows x columns)
    result = zentrova.match(probe, stored)   # Match(matched=True, score=87, code=1)
    probe.minutiae["x"], probe.minutiae["direction"]

Templates are `Template` objects holding the 480 scrambled bytes the C
interface passes; any function that takes a template also takes those bytes.
Failures raise `ZentrovaError` carrying the library's result code.
"""

from . import comparison, des, device, errors, extraction, records, search, template, version
from .comparison import *  # noqa: F401,F403
from .des import *  # noqa: F401,F403
from .device import *  # noqa: F401,F403
from .errors import *  # noqa: F401,F403
from .extraction import *  # noqa: F401,F403
from .records import *  # noqa: F401,F403
from .search import *  # noqa: F401,F403
from .template import *  # noqa: F401,F403
from .version import *  # noqa: F401,F403

# The names of every part, result codes first. gallery, jitter and
# distributed are imported on their own (`import zentrova.gallery`).
__all__ = (errors.__all__ + template.__all__ + extraction.__all__ + comparison.__all__
           + search.__all__ + records.__all__ + device.__all__ + des.__all__ + version.__all__)
