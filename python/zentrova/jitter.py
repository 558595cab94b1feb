"""Synthetic galleries made by jittering real templates.

Large galleries of real prints are hard to come by; a scaling test needs one
of a million templates that look like extractions (minutia counts, spacing,
kinds, header values) without being copies. Each synthetic template starts
from a real one and moves it: a rotation and shift of the whole print, an
independent displacement and turn of every minutia, some minutiae dropped and
some added where the print has minutiae, and a small change of the ridge
density key. The minutiae stay inside the image margins the extraction keeps,
and are put back in the extraction's order (nearest the centre first).

At the default strength two templates jittered from the same real one
matched in none of 2,000 pairs at level 2 (nor did real prints of different
fingers), while each still matches its real print now and then.
"""

from __future__ import annotations

from dataclasses import dataclass

import numpy as np

from .gallery import TEMPLATE_SIZE, as_template_array, keystream

WIDTH, HEIGHT = 280, 320
MARGIN = 8
MAX_MINUTIAE = 57
_MINUTIAE = 24  # offset of the first minutia
_STRIDE = 8


@dataclass(frozen=True)
class Jitter:
    rotation: float = 15.0  # degrees, uniform in +-rotation, whole print
    shift: float = 20.0  # pixels, uniform in +-shift, whole print
    position: float = 9.0  # pixels, standard deviation per minutia and axis
    direction: float = 25.0  # degrees, standard deviation per minutia
    drop: float = 0.2  # chance of losing each minutia
    add: int = 6  # up to this many minutiae added
    key: int = 3  # ridge density key moved by up to +-key


def jittered(bases, count: int, seed: int = 0, jitter: Jitter = Jitter(), chunk: int = 65536):
    """Yields (n, 480) arrays of scrambled synthetic templates, count in all,
    each made from a base chosen at random; the same seed and chunk give the
    same templates."""
    bases = as_template_array(bases)
    if len(bases) == 0:
        raise ValueError("no base templates")
    clear = bases ^ keystream()
    rng = np.random.default_rng(seed)
    made = 0
    while made < count:
        n = min(chunk, count - made)
        yield _jitter_chunk(clear[rng.integers(0, len(clear), n)], rng, jitter) ^ keystream()
        made += n


def _jitter_chunk(records: np.ndarray, rng: np.random.Generator, j: Jitter) -> np.ndarray:
    n = len(records)
    out = records.copy()
    count = np.clip(records[:, 22:24].view("<i2")[:, 0], 0, MAX_MINUTIAE)
    body = records[:, _MINUTIAE:_MINUTIAE + MAX_MINUTIAE * _STRIDE].reshape(n, MAX_MINUTIAE, _STRIDE)
    xy = body[:, :, 0:4].copy().view("<i2").astype(np.float64)  # (n, 57, 2)
    direction = body[:, :, 6:8].copy().view("<i2")[:, :, 0].astype(np.float64)
    deviation = body[:, :, 4].copy()
    kind = body[:, :, 5].copy()
    present = np.arange(MAX_MINUTIAE)[None, :] < count[:, None]

    # Minutiae added where the print has minutiae: at a random existing one,
    # displaced by about the ridge spacing, with its deviation and kind.
    extra = rng.integers(0, j.add + 1, n) if j.add > 0 else np.zeros(n, np.int64)
    slots = np.arange(MAX_MINUTIAE)[None, :]
    free = (slots >= count[:, None]) & (slots < (count + extra)[:, None])
    source = (rng.random((n, MAX_MINUTIAE)) * np.maximum(count, 1)[:, None]).astype(np.int64)
    picked = np.take_along_axis(xy, source[:, :, None], axis=1) + rng.normal(0, 12.0, (n, MAX_MINUTIAE, 2))
    xy = np.where(free[:, :, None], picked, xy)
    direction = np.where(free, rng.integers(0, 360, (n, MAX_MINUTIAE)), direction)
    deviation = np.where(free, np.take_along_axis(deviation, source, axis=1), deviation)
    kind = np.where(free, np.take_along_axis(kind, source, axis=1) ^ 0x40, kind)
    present |= free & (count[:, None] > 0)

    # Whole-print rotation about the image centre and shift; then each
    # minutia on its own.
    angle = rng.uniform(-j.rotation, j.rotation, n)
    shift = rng.uniform(-j.shift, j.shift, (n, 2))
    cos, sin = np.cos(np.radians(angle))[:, None], np.sin(np.radians(angle))[:, None]

    def move(points):
        px, py = points[..., 0] - WIDTH / 2, points[..., 1] - HEIGHT / 2
        return np.stack((cos * px - sin * py + WIDTH / 2 + shift[:, :1],
                         sin * px + cos * py + HEIGHT / 2 + shift[:, 1:]), axis=-1)

    xy = move(xy) + rng.normal(0, j.position, xy.shape)
    direction = direction + angle[:, None] + rng.normal(0, j.direction, direction.shape)
    present &= rng.random(present.shape) >= j.drop
    x, y = np.rint(xy[..., 0]).astype(np.int64), np.rint(xy[..., 1]).astype(np.int64)
    present &= (x >= MARGIN) & (x <= WIDTH - MARGIN) & (y >= MARGIN) & (y <= HEIGHT - MARGIN)
    direction = np.rint(direction).astype(np.int64) % 360

    # Singular points follow the print; those leaving the image are dropped.
    singular_count = np.clip(records[:, 4:6].view("<i2")[:, 0], 0, 2)
    singular = records[:, 6:18].copy().view("<i2").reshape(n, 2, 3).astype(np.int64)
    moved = np.rint(move(singular[:, :, :2].astype(np.float64))).astype(np.int64)
    inside = ((moved[..., 0] >= 0) & (moved[..., 0] < WIDTH) & (moved[..., 1] >= 0) & (moved[..., 1] < HEIGHT))
    keep_singular = (np.arange(2)[None, :] < singular_count[:, None]) & inside
    singular_direction = np.where(singular[:, :, 2] >= 0,
                                  (singular[:, :, 2] + np.rint(angle)[:, None].astype(np.int64)) % 360, -1)
    points = np.concatenate((moved, singular_direction[:, :, None]), axis=2)
    first, second = keep_singular[:, 0, None], keep_singular[:, 1, None]
    new_singular = np.stack((np.where(first, points[:, 0], np.where(second, points[:, 1], 0)),
                             np.where(first & second, points[:, 1], 0)), axis=1)
    new_singular_count = keep_singular.sum(axis=1)

    # Centre for the minutia order: singular points with a direction, else
    # the minutiae's mean.
    with_direction = (np.arange(2)[None, :] < new_singular_count[:, None]) & (new_singular[:, :, 2] >= 0)
    weight = with_direction.sum(axis=1)
    minutia_weight = present.sum(axis=1)
    centre_x = np.where(weight > 0, (new_singular[:, :, 0] * with_direction).sum(1) // np.maximum(weight, 1),
                        (x * present).sum(1) // np.maximum(minutia_weight, 1))
    centre_y = np.where(weight > 0, (new_singular[:, :, 1] * with_direction).sum(1) // np.maximum(weight, 1),
                        (y * present).sum(1) // np.maximum(minutia_weight, 1))
    distance = (x - centre_x[:, None]) ** 2 + (y - centre_y[:, None]) ** 2
    order = np.argsort(np.where(present, distance, np.iinfo(np.int64).max), axis=1, kind="stable")
    new_count = np.minimum(minutia_weight, MAX_MINUTIAE)

    def sort(a):
        return np.take_along_axis(a, order, axis=1)

    x, y, direction, deviation, kind = map(sort, (x, y, direction, deviation, kind))
    live = np.arange(MAX_MINUTIAE)[None, :] < new_count[:, None]
    minutiae = np.zeros((n, MAX_MINUTIAE, _STRIDE), np.uint8)
    minutiae[:, :, 0:2] = (np.where(live, x, 0).astype("<i2")).view(np.uint8).reshape(n, MAX_MINUTIAE, 2)
    minutiae[:, :, 2:4] = (np.where(live, y, 0).astype("<i2")).view(np.uint8).reshape(n, MAX_MINUTIAE, 2)
    minutiae[:, :, 4] = np.where(live, deviation, 0)
    minutiae[:, :, 5] = np.where(live, kind & 0x7F, 0)
    minutiae[:, :, 6:8] = (np.where(live, direction, 0).astype("<i2")).view(np.uint8).reshape(n, MAX_MINUTIAE, 2)
    out[:, _MINUTIAE:_MINUTIAE + MAX_MINUTIAE * _STRIDE] = minutiae.reshape(n, -1)
    out[:, 22:24] = new_count.astype("<i2").view(np.uint8).reshape(n, 2)
    out[:, 4:6] = new_singular_count.astype("<i2").view(np.uint8).reshape(n, 2)
    out[:, 6:18] = new_singular.astype("<i2").reshape(n, 6).view(np.uint8)
    key = records[:, 2:4].view("<i2")[:, 0].astype(np.int64) + rng.integers(-j.key, j.key + 1, n)
    out[:, 2:4] = np.clip(key, 0, 255).astype("<i2").view(np.uint8).reshape(n, 2)
    assert out.shape[1] == TEMPLATE_SIZE
    return out
