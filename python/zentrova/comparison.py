"""Comparison of two templates and enrolment of three."""

from __future__ import annotations

import ctypes
from typing import NamedTuple

from . import _native
from ._buffers import buffer as _buffer
from .errors import INVALID, NO_MATCH, OK, REJECTED, ZentrovaError
from .template import TEMPLATE_SIZE, Template, template_bytes

__all__ = ["Match", "match", "explain_match", "enrol"]

class Match(NamedTuple):
    """Outcome of a comparison: the decision at the level, the score (0 when
    the pattern classes were incompatible and no comparison ran) and the
    result code (OK, NO_MATCH or REJECTED)."""

    matched: bool
    score: int
    code: int


def match(first: Template | bytes, second: Template | bytes, level: int = 2) -> Match:
    """Compares two templates at security level 0..4 (4 the strictest).

    >>> zentrova.match(probe, stored, level=2)
    Match(matched=True, score=535, code=1)

    Raises ZentrovaError (INVALID) when a template is invalid."""
    score = ctypes.c_int32(0)
    code = _native.library().MatchFingerScore(
        _buffer(template_bytes(first)), _buffer(template_bytes(second)), int(level),
        ctypes.byref(score))
    if code not in (OK, NO_MATCH, REJECTED):
        raise ZentrovaError(code)
    return Match(code == OK, score.value, code)


def explain_match(first: Template | bytes, second: Template | bytes,
                  level: int = 2) -> tuple[Match, dict[str, int]]:
    """As match, with the terms the score is made of: returns (Match, dict of
    term name to value, in the order of zentrova/debug.h's ZentrovaScoreTerms).

    >>> result, terms = zentrova.explain_match(probe, stored)
    >>> terms["score"] == result.score
    True
    """
    if not _native.has("MatchFingerExplained"):
        raise ZentrovaError(INVALID, "this library cannot explain a comparison")
    terms = _native.ScoreTerms()
    code = _native.library().MatchFingerExplained(
        _buffer(template_bytes(first)), _buffer(template_bytes(second)), int(level),
        ctypes.byref(terms))
    if code not in (OK, NO_MATCH, REJECTED):
        raise ZentrovaError(code)
    named = {name: getattr(terms, name) for name in _native.SCORE_TERM_NAMES}
    return Match(code == OK, terms.score, code), named


def enrol(first: Template | bytes, second: Template | bytes,
          third: Template | bytes) -> Template:
    """Merges three templates of one finger into one enrolment template.

    >>> enrolled = zentrova.enrol(*(zentrova.extract(p) for p in ("1_1.tif", "1_2.tif", "1_3.tif")))

    Raises ZentrovaError (INVALID) when the merge is refused (three fingers)
    or a template is invalid."""
    merged = (ctypes.c_uint8 * TEMPLATE_SIZE)()
    code = _native.library().CollectFeature(
        _buffer(template_bytes(first)), _buffer(template_bytes(second)),
        _buffer(template_bytes(third)), merged)
    if code != OK:
        raise ZentrovaError(code, "merge refused, invalid template or no minutia")
    return Template(bytes(merged))
