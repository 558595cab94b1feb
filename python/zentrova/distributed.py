"""One-to-many search and deduplication of a sharded gallery on Dask.

The client reads only the sidecars. Each shard is loaded (and checked) by a
task on a worker once, and stays in that worker's memory for as long as the
``DistributedGallery`` lives; the searches that need it run where it lies.
Every worker process loads the native library once and runs one native
search at a time, with all its threads, so several tasks on a worker do not
oversubscribe its cores.

``identify`` gives, for each probe, exactly what one search of the whole
gallery gives: the first entry, in the gallery's search order
(``GetSortedIndex`` over all entries), that matches at the level. Workers
compare the probe with every template of their shards and send back the
entries that match and their best scores; the client puts the matches in
the global order and keeps the first. The client holds per shard only its
size and its count of entries per category and key (from the sidecar): the
order's lists, one per category, sort entries by key distance to the probe,
and the counts place a match among the distances, the lists among each
other. Only when the matches of one probe cannot be told apart that way
(equal category and distance, where the order's exchange sort decides) are
that category's keys read again, one shard at a time, keeping just the
entries that come before the farthest match, and the sort replayed on them.

A worker that cannot load the native libraries (or the package) makes the
search fail with one WorkerSetupError before any task runs.

Faults: a worker that dies takes its tasks and loaded shards with it; Dask
loads those shards again on the surviving workers and reruns the tasks, so
the answer stays complete. A shard that fails its checks, on the client (its
sidecar) or on a worker (its templates), is left out and named in the
report's ``skipped``; the answer is then that of a search of the other
shards, and gallery indices count the searched shards only.
"""

from __future__ import annotations

import ctypes
import functools
import hashlib
import os
import sys
import threading
from dataclasses import dataclass
from typing import Callable, Sequence

import numpy as np

from . import _native as _native_module
from . import gallery as _gallery
from .gallery import Gallery, ShardError, ShardFault, ShardIndex, TEMPLATE_SIZE


from ._results import BAD_GALLERY, INVALID, NO_MATCH, NO_MEMORY, OK  # noqa: E402


def threshold(level: int) -> int:
    """The score that makes a match at a level, as the library gives it."""
    return _native_module.library().GetLevelThreshold(level)


# ---------------------------------------------------------------- native calls

# One native search at a time per process: each uses all the worker's threads.
_SEARCH_LOCK = threading.Lock()

_u8p = ctypes.POINTER(ctypes.c_uint8)
_i32p = ctypes.POINTER(ctypes.c_int32)
_DuplicateCallback = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32,
                                      ctypes.c_int32, ctypes.c_int64, ctypes.c_int64)


@functools.lru_cache(maxsize=None)
def _native():
    """The library, loaded once per process, with the search calls bound."""
    lib = _native_module.library()
    for name in ("IdentifyFinger", "FindDuplicates"):
        if not hasattr(lib, name):
            raise OSError(f"{lib.zentrova_path} has no {name}: the library is older than this module")
    lib.FindDuplicates.restype = ctypes.c_int32
    lib.FindDuplicates.argtypes = [_u8p, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32, _DuplicateCallback,
                                   ctypes.c_void_p]
    return lib


@functools.lru_cache(maxsize=None)
def _search_object(threads: int):
    """A search object of the library for `threads` threads, kept for the
    life of the process (None when the library has none): the searches of
    one shard after another, and of every row of a tile, then wake its
    threads instead of starting them each time. Never destroyed: the threads
    sleep until the process ends."""
    lib = _native()
    if not hasattr(lib, "CreateSearch"):
        return None
    lib.CreateSearch.restype = ctypes.c_void_p
    lib.CreateSearch.argtypes = [ctypes.c_int32]
    lib.IdentifyFingerWith.restype = ctypes.c_int32
    lib.IdentifyFingerWith.argtypes = [ctypes.c_void_p, _u8p, _u8p, ctypes.c_int32, ctypes.c_int32, _i32p,
                                       _i32p]
    return lib.CreateSearch(threads) or None


# A child made by fork has none of its parent's threads: it makes its own objects.
if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_search_object.cache_clear)


def _native_search(probe: np.ndarray, templates: np.ndarray, level: int, threads: int, index, scores) -> int:
    """IdentifyFinger, through the process's search object when there is one."""
    search = _search_object(threads)
    if search is None:
        return _native().IdentifyFinger(_bytes(probe), _bytes(templates), len(templates), level, threads,
                                        index, scores)
    return _native().IdentifyFingerWith(search, _bytes(probe), _bytes(templates), len(templates), level,
                                        index, scores)


def _bytes(array: np.ndarray):
    return array.ctypes.data_as(_u8p)


def scores_against(probe: np.ndarray, templates: np.ndarray, level: int, threads: int = 0):
    """(code, scores): the probe compared with every template at the level,
    with every score MatchFingerScore gives; code as IdentifyFinger gives it
    (1 or -101 once compared, -1 invalid probe, -301 key out of range)."""
    probe = np.ascontiguousarray(probe, dtype=np.uint8)
    templates = np.ascontiguousarray(templates, dtype=np.uint8)
    scores = np.zeros(max(len(templates), 1), dtype=np.int32)
    index = ctypes.c_int32(-1)
    code = _native_search(probe, templates, level, threads, ctypes.byref(index), scores.ctypes.data_as(_i32p))
    return code, scores[:len(templates)]


def _decision(probe: np.ndarray, templates: np.ndarray, level: int, threads: int) -> int:
    """IdentifyFinger's code alone (1 when some template matches)."""
    probe = np.ascontiguousarray(probe, dtype=np.uint8)
    templates = np.ascontiguousarray(templates, dtype=np.uint8)
    index = ctypes.c_int32(-1)
    return _native_search(probe, templates, level, threads, ctypes.byref(index), None)


def search_order(probe, keys: np.ndarray, categories: np.ndarray) -> np.ndarray:
    """The gallery's search order for the probe, from the entries' ordering
    keys alone: what GetSortedIndex gives on the whole gallery."""
    records = np.zeros((len(keys), TEMPLATE_SIZE), dtype=np.uint8)
    header = records[:, :6].view("<i2")
    header[:, 1] = keys
    header[:, 2] = categories
    records[:, :6] ^= _gallery.keystream()[:6]
    probe = np.ascontiguousarray(probe, dtype=np.uint8)
    order = np.empty(len(keys), dtype=np.int32)
    code = _native().GetSortedIndex(_bytes(probe), _bytes(records), len(keys), order.ctypes.data_as(_i32p))
    if code != OK:
        raise ValueError(f"search order refused the probe (result {code})")
    return order


# ---------------------------------------------------------------- the order from counts

# Category taken at each turn of the order's five-turn cycle, by probe category.
_TURNS = ((0, 0, 0, 1, 2), (1, 1, 1, 2, 0), (2, 2, 2, 1, 0))


def _turns_before(category: int, probe_category: int, turn: int) -> int:
    """How many of the turns 0..turn-1 belong to the category."""
    cycle = _TURNS[probe_category]
    return (turn // 5) * cycle.count(category) + cycle[: turn % 5].count(category)


def _order_position(category: int, rank: int, lengths, probe_category: int) -> int:
    """Position in the gallery's search order of the entry at rank in its
    category's sorted list, given the lists' lengths."""
    cycle = _TURNS[probe_category]
    if category == probe_category:
        turn = 5 * (rank // 3) + rank % 3
    else:
        turn = 5 * rank + cycle.index(category)
    return sum(min(int(lengths[c]), _turns_before(c, probe_category, turn)) for c in range(3))


def _distance_counts(histogram: np.ndarray, probe_key: int) -> np.ndarray:
    """(3, 257) counts of entries per category and key distance to the
    probe, the last column the entries farther than 255 (none)."""
    keys = np.arange(256)
    distance = np.abs(keys - probe_key)
    counts = np.zeros((3, 257), dtype=np.int64)
    for c in range(3):
        np.add.at(counts[c], distance, histogram[c])
    return counts


def exchange_sort_ranks(distances: np.ndarray, steps: int | None = None, wanted=None) -> np.ndarray:
    """Where the order's sort of one category's list puts each entry: the
    list ordered by ascending distance exactly as the selection sort that,
    at each position, exchanges the entry there with the first entry behind
    it of the smallest distance left when that is smaller than its own.
    Returns, for each entry of the list, its rank in the sorted list, or -1
    for an entry not placed: only the sort's first steps positions are
    replayed (all by default), and with wanted (list positions) the replay
    ends once those entries are placed."""
    import heapq

    distances = np.asarray(distances)
    count = len(distances)
    steps = count if steps is None else min(steps, count)
    value = distances.astype(np.uint16)
    entry = np.arange(count, dtype=np.int32)
    values = [int(v) for v in np.unique(value)]
    # Positions never touched by an exchange, per distance in list order,
    # and those an exchange refilled, per distance in a heap.
    untouched = {v: np.flatnonzero(value == v) for v in values}
    head = dict.fromkeys(values, 0)
    refilled: dict[int, list[int]] = {v: [] for v in values}
    ends = np.cumsum([len(untouched[v]) for v in values])
    ranks = np.full(count, -1, dtype=np.int32)
    left = None if wanted is None else set(int(w) for w in wanted)
    phase = 0
    for i in range(steps):
        while i >= ends[phase]:
            phase += 1
        smallest = values[phase]
        queue, heap = untouched[smallest], refilled[smallest]
        at = head[smallest]
        while at < len(queue) and queue[at] < i:
            at += 1
        while heap and heap[0] < i:
            heapq.heappop(heap)
        if value[i] != smallest:
            if heap and (at >= len(queue) or heap[0] < queue[at]):
                first = heapq.heappop(heap)
            else:
                first = int(queue[at])
                at += 1
            moved = int(value[i])
            heapq.heappush(refilled[moved], first)
            value[first], value[i] = moved, smallest
            entry[first], entry[i] = entry[i], entry[first]
        head[smallest] = at
        placed = int(entry[i])
        ranks[placed] = i
        if left is not None:
            left.discard(placed)
            if not left:
                break
    return ranks


class _OrderCounts:
    """What the client keeps of the searched shards to put matches in the
    gallery's search order: per shard its offset and its (3, 256) counts of
    entries per category and key. Memory grows with the shards, not the
    entries."""

    def __init__(self, shards: Sequence[ShardIndex]):
        self.shards = list(shards)
        self.histograms = np.stack([s.histogram for s in self.shards]) if self.shards else np.zeros((0, 3, 256),
                                                                                                      np.int64)
        self.offsets = np.cumsum([0] + [s.count for s in self.shards])
        self.total = self.histograms.sum(axis=0) if self.shards else np.zeros((3, 256), np.int64)

    def first(self, probe_key: int, probe_category: int, matches: Sequence[tuple[int, int, int, int]]):
        """The match (gallery index, shard number, key, category) that comes
        first in the search order for the probe."""
        if len(matches) == 1:
            return matches[0]
        lengths = self.total.sum(axis=1)
        counts = _distance_counts(self.total, probe_key)
        before = np.concatenate([np.zeros((3, 1), np.int64), np.cumsum(counts, axis=1)], axis=1)

        def span(match):
            _, _, key, category = match
            d = abs(int(key) - probe_key)
            low, high = int(before[category, d]), int(before[category, d + 1]) - 1
            return (_order_position(category, low, lengths, probe_category),
                    _order_position(category, high, lengths, probe_category))

        spans = [span(m) for m in matches]
        latest = min(high for _, high in spans)  # the first match comes no later
        matches = [m for m, (low, _) in zip(matches, spans) if low <= latest]
        if len(matches) == 1:
            return matches[0]
        # Ranks among equal distances: replay the sort of each category with
        # matches still in the running, up to its farthest one's distance.
        positions = {}
        for category in sorted({m[3] for m in matches}):
            mine = [m for m in matches if m[3] == category]
            farthest = max(abs(int(m[2]) - probe_key) for m in mine)
            ranks = self._ranks(probe_key, category, farthest, [m[0] for m in mine])
            for m in mine:
                positions[m[0]] = _order_position(category, ranks[m[0]], lengths, probe_category)
        return min(matches, key=lambda m: positions[m[0]])

    def _ranks(self, probe_key: int, category: int, farthest: int, indices: Sequence[int]) -> dict[int, int]:
        """Ranks in the category's sorted list of the entries at these
        gallery indices, all within distance farthest of the probe's key.
        Reads the category's keys shard by shard and keeps the entries the
        sort's first positions can reach: every entry among the first
        `steps` of the list, and beyond them those within the distance."""
        counts = _distance_counts(self.total, probe_key)[category]
        steps = int(counts[:farthest + 1].sum())
        far = farthest + 1
        kept, where = [], {}
        position = 0  # in the category's list
        kept_count = 0
        wanted = set(indices)
        for s, shard in enumerate(self.shards):
            if not self.histograms[s, category].any():
                continue
            keys, categories, _ = shard.read_entries(identifiers=False)
            mine = np.flatnonzero(categories == category)
            distance = np.minimum(np.abs(keys[mine].astype(np.int64) - probe_key), far).astype(np.uint8)
            keep = (position + np.arange(len(mine)) < steps) | (distance < far)
            for j in np.flatnonzero(keep & np.isin(int(self.offsets[s]) + mine, list(wanted))):
                where[int(self.offsets[s]) + int(mine[j])] = kept_count + int(np.count_nonzero(keep[:j]))
            kept.append(distance[keep])
            kept_count += int(np.count_nonzero(keep))
            position += len(mine)
        ranks = exchange_sort_ranks(np.concatenate(kept) if kept else np.empty(0, np.uint8), steps,
                                    [where[index] for index in indices])
        return {index: int(ranks[where[index]]) for index in indices}


# ---------------------------------------------------------------- worker tasks

class WorkerSetupError(RuntimeError):
    """A worker that cannot run the search: the package or a native library
    is missing there."""


@dataclass(frozen=True)
class _WorkerProblem:
    worker: str
    reason: str


def _worker_name() -> str:
    try:
        from distributed import get_worker

        return get_worker().address
    except (ImportError, ValueError):
        return "a worker"


def library_problem() -> str | None:
    """Why this process cannot run searches (a native library not found),
    or None."""
    try:
        _native()
        _gallery._library()
    except OSError as e:
        return str(e)
    return None


# Run on every worker before a gallery is loaded. Sent by value, so that it
# runs even where the package cannot be imported, and says so.
_CHECK_SOURCE = """
def check_worker():
    try:
        from zentrova import distributed
    except Exception as e:
        return "cannot import the zentrova package: %s" % e
    return distributed.library_problem()
"""


def _check_workers(client) -> None:
    namespace: dict = {}
    exec(_CHECK_SOURCE, namespace)
    answers = client.run(namespace["check_worker"])
    problems = {worker: reason for worker, reason in answers.items() if reason}
    if problems:
        worker, reason = sorted(problems.items())[0]
        raise WorkerSetupError(f"{len(problems)} of {len(answers)} workers cannot search ({worker}: {reason}); "
                               "every worker needs the zentrova package and its libraries (installed, or "
                               "PYTHONPATH and ZENTROVA_LIBRARY set when it starts)")


def _raise_worker_problem(answers) -> None:
    for answer in answers:
        if isinstance(answer, _WorkerProblem):
            raise WorkerSetupError(f"{answer.worker} cannot search: {answer.reason}")


@dataclass
class _LoadedShard:
    name: str
    templates: np.ndarray


def _load_shard(index: ShardIndex):
    try:
        return _LoadedShard(index.name, _gallery.load_templates(index))
    except ShardError as e:
        return ShardFault(e.shard, e.reason)
    except OSError as e:
        return _WorkerProblem(_worker_name(), str(e))


def _as_is(value):
    return value


def _worker_threads(threads: int | None) -> int:
    if threads is not None:
        return threads
    try:
        from distributed import get_worker

        worker = get_worker()
        state = getattr(worker, "state", None)
        return state.nthreads if state is not None else worker.nthreads
    except (ImportError, ValueError):
        return 0


@dataclass
class _ShardHits:
    """One shard's answer for a batch of probes (positions within the shard)."""

    codes: np.ndarray
    matches: list  # per probe: (positions, scores, keys, categories) of the entries that match
    best: list  # per probe: (positions, scores), highest scores first


def _search_shard(loaded, probes: np.ndarray, level: int, best: int, threads: int | None):
    if isinstance(loaded, (ShardFault, _WorkerProblem)):
        return loaded
    problem = library_problem()
    if problem is not None:
        return _WorkerProblem(_worker_name(), problem)
    templates = loaded.templates
    limit = threshold(level)
    codes = np.empty(len(probes), dtype=np.int32)
    matches, tops = [], []
    nothing = (np.empty(0, np.int64), np.empty(0, np.int32), np.empty(0, np.int16), np.empty(0, np.int16))
    with _SEARCH_LOCK:
        for i, probe in enumerate(probes):
            if best <= 0:
                # No scores asked for: the call may stop early, and most
                # shards hold no match; only those that do are scored.
                codes[i] = _decision(probe, templates, level, _worker_threads(threads))
                if codes[i] != OK:
                    matches.append(nothing)
                    tops.append(nothing)
                    continue
            codes[i], scores = scores_against(probe, templates, level, _worker_threads(threads))
            hit = np.flatnonzero(scores >= limit)
            matches.append((hit, scores[hit], *_gallery.ordering_keys(templates[hit])))
            tops.append(_best_of(scores, best))
    return _ShardHits(codes, matches, tops)


def _best_of(scores: np.ndarray, best: int):
    """Positions and scores of the best entries: highest score first, equal
    scores by position."""
    if best <= 0 or len(scores) == 0:
        return np.empty(0, np.int64), np.empty(0, np.int32)
    keep = min(best, len(scores))
    part = np.argpartition(-scores, keep - 1)[:keep] if keep < len(scores) else np.arange(len(scores))
    # argpartition picks any of the entries tied with the last kept score;
    # take every tied entry and cut after ordering by (score, position).
    floor = scores[part].min()
    candidates = np.flatnonzero(scores >= floor)
    ordered = candidates[np.lexsort((candidates, -scores[candidates]))][:keep]
    return ordered, scores[ordered]


# ---------------------------------------------------------------- the client side

def _client(client):
    if client is None:
        from distributed import default_client

        return default_client()
    if isinstance(client, str):
        from distributed import Client

        return Client(client)
    return client


def _task_key(prefix: str, *parts) -> str:
    digest = hashlib.sha1(repr(parts).encode()).hexdigest()[:20]
    return f"{prefix}-{digest}"


class DistributedGallery:
    """A gallery whose shards are loaded on the workers of a Dask client,
    once, and kept there until ``release`` (or the end of a ``with``).

    By default each worker reads its shards from the gallery's path, which
    must then be the same on every worker (a shared file system). With
    ``ship=True`` the client reads and checks the shards and sends their
    templates with the tasks instead (the scheduler keeps them, so a shard
    lost with a worker can still be loaded again elsewhere)."""

    def __init__(self, gallery, client=None, *, ship: bool = False):
        self.gallery = gallery if isinstance(gallery, Gallery) else Gallery(gallery)
        self.client = _client(client)
        self.loaded = []
        _check_workers(self.client)
        for shard in self.gallery.shards:
            key = _task_key("zentrova-shard", os.path.abspath(shard.templates_path), shard.templates_crc,
                            shard.entries_crc, ship)
            if not ship:
                self.loaded.append(self.client.submit(_load_shard, shard, key=key))
                continue
            try:
                loaded = _LoadedShard(shard.name, _gallery.load_templates(shard))
            except ShardError as e:
                loaded = ShardFault(e.shard, e.reason)
            self.loaded.append(self.client.submit(_as_is, loaded, key=key))

    def release(self) -> None:
        for future in self.loaded:
            future.release()
        self.loaded = []

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.release()


@dataclass(frozen=True)
class Candidate:
    """A gallery entry found by a search."""

    index: int  # gallery index among the searched shards
    identifier: str
    shard: str
    position: int  # index within its shard
    score: int


@dataclass(frozen=True)
class Identification:
    """The answer for one probe: code 1 with the first match in search
    order, -101 when nothing matches, -1 for an invalid probe, -301 for a
    probe whose ordering key or category is out of range; and the best
    scores, highest first (equal scores by gallery index)."""

    code: int
    match: Candidate | None
    best: tuple[Candidate, ...]


@dataclass(frozen=True)
class IdentifyReport:
    results: list[Identification]
    skipped: tuple[ShardFault, ...]


@dataclass(frozen=True)
class DuplicateReport:
    """Every matching pair (a, b) of gallery indices, a < b, as
    MatchFinger(a, b) decides at the level, in ascending order."""

    pairs: np.ndarray  # (n, 2) int64
    identifiers: list[tuple[str, str]]
    skipped: tuple[ShardFault, ...]


class _SearchedGallery:
    """The shards that took part, with their offsets in gallery order; the
    identifiers of a few shards at a time are read when a candidate needs
    them."""

    def __init__(self, shards: Sequence[ShardIndex], keep: int = 8):
        self.shards = list(shards)
        self.offsets = np.cumsum([0] + [s.count for s in self.shards])
        self.count = int(self.offsets[-1])
        self._identifiers: dict[int, tuple[str, ...]] = {}
        self._keep = keep

    def identifier(self, shard_number: int, position: int) -> str:
        if shard_number not in self._identifiers:
            if len(self._identifiers) >= self._keep:
                self._identifiers.pop(next(iter(self._identifiers)))
            self._identifiers[shard_number] = self.shards[shard_number].read_entries()[2]
        return self._identifiers[shard_number][position]

    def candidate(self, shard_number: int, position: int, score: int) -> Candidate:
        return Candidate(int(self.offsets[shard_number] + position), self.identifier(shard_number, position),
                         self.shards[shard_number].name, int(position), int(score))


def identify(probes, gallery, level: int = 2, client=None, *, best: int = 5, threads: int | None = None,
             batch: int = 256) -> IdentifyReport:
    """Searches the gallery (a directory, a Gallery or a DistributedGallery)
    for each probe (480-byte scrambled templates) on the Dask cluster of
    client (a Client, a scheduler address such as "tcp://HOST:8786", or None
    for the current default client)."""
    probes = _gallery.as_template_array(probes)
    owned = not isinstance(gallery, DistributedGallery)
    distributed_gallery = DistributedGallery(gallery, client) if owned else gallery
    try:
        return _identify(probes, distributed_gallery, level, best, threads, batch)
    finally:
        if owned:
            distributed_gallery.release()


def _identify(probes, dg: DistributedGallery, level, best, threads, batch) -> IdentifyReport:
    client = dg.client
    shards = dg.gallery.shards
    # With no probes, one empty batch per shard still loads and checks it.
    batches = [probes[start:start + batch] for start in range(0, len(probes), batch)] or [probes]
    futures = [[client.submit(_search_shard, loaded, chunk, level, best, threads, pure=False) for chunk in batches]
               for loaded in dg.loaded]
    answers = client.gather(futures)
    _raise_worker_problem(a for per_batch in answers for a in per_batch)
    skipped = list(dg.gallery.faults)
    searched, hits = [], []
    for shard, per_batch in zip(shards, answers):
        fault = next((a for a in per_batch if isinstance(a, ShardFault)), None)
        if fault is not None:
            skipped.append(fault)
            continue
        searched.append(shard)
        hits.append(_ShardHits(np.concatenate([a.codes for a in per_batch] + [np.empty(0, np.int32)]),
                               [m for a in per_batch for m in a.matches],
                               [b for a in per_batch for b in a.best]))
    view = _SearchedGallery(searched)
    counts = _OrderCounts(searched)
    probe_keys, probe_categories = _gallery.ordering_keys(probes) if len(probes) else (np.empty(0), np.empty(0))
    results = []
    for i in range(len(probes)):
        if not (0 <= probe_keys[i] <= 255 and 0 <= probe_categories[i] <= 2):
            results.append(Identification(BAD_GALLERY, None, ()))
            continue
        codes = {int(h.codes[i]) for h in hits}
        refused = [c for c in (BAD_GALLERY, INVALID, NO_MEMORY) if c in codes]
        if refused:
            results.append(Identification(refused[0], None, ()))
            continue
        # (gallery index, shard, key, category) of each match, and its score.
        found, scores = [], {}
        for s, h in enumerate(hits):
            for p, score, key, category in zip(*h.matches[i]):
                index = int(view.offsets[s] + p)
                found.append((index, s, int(key), int(category)))
                scores[index] = int(score)
        ranked = sorted(((-int(score), int(view.offsets[s] + p), s, int(p))
                         for s, h in enumerate(hits) for p, score in zip(*h.best[i])))[:best]
        ranked = tuple(view.candidate(s, p, -minus) for minus, _, s, p in ranked)
        match = None
        if found:
            index, s, _, _ = counts.first(int(probe_keys[i]), int(probe_categories[i]), found)
            match = view.candidate(s, index - int(view.offsets[s]), scores[index])
        results.append(Identification(OK if match else NO_MATCH, match, ranked))
    return IdentifyReport(results, tuple(skipped))


# ---------------------------------------------------------------- deduplication

def _duplicates_within(templates: np.ndarray, level: int, threads: int) -> np.ndarray:
    """Pairs (a, b), a < b, with MatchFinger(a, b) == 1, by FindDuplicates."""
    found = []

    def report(user, first, second, score, done, total):
        if first >= 0:
            found.append((first, second))
        return 0

    templates = np.ascontiguousarray(templates, dtype=np.uint8)
    code = _native().FindDuplicates(_bytes(templates), len(templates), level, threads, _DuplicateCallback(report),
                                    None)
    if code != OK:
        raise RuntimeError(f"FindDuplicates failed (result {code})")
    return np.array(sorted(found), dtype=np.int64).reshape(-1, 2)


def _duplicates_across(first: np.ndarray, second: np.ndarray, level: int, threads: int) -> np.ndarray:
    """Pairs (a, b), a from first and b from second, with MatchFinger(a, b) == 1."""
    limit = threshold(level)
    out = []
    for a in range(len(first)):
        code, scores = scores_against(first[a], second, level, threads)
        if code in (OK, NO_MATCH):
            out.extend((a, int(b)) for b in np.flatnonzero(scores >= limit))
    return np.array(out, dtype=np.int64).reshape(-1, 2)


def _dedup_tile(first, first_range, second, second_range, level: int, threads: int | None):
    for loaded in (first, second):
        if isinstance(loaded, (ShardFault, _WorkerProblem)):
            return loaded
    problem = library_problem()
    if problem is not None:
        return _WorkerProblem(_worker_name(), problem)
    a = first.templates[first_range[0]:first_range[1]]
    with _SEARCH_LOCK:
        if second is first and second_range == first_range:
            pairs = _duplicates_within(a, level, _worker_threads(threads))
        else:
            b = second.templates[second_range[0]:second_range[1]]
            pairs = _duplicates_across(a, b, level, _worker_threads(threads))
    pairs[:, 0] += first_range[0]
    pairs[:, 1] += second_range[0]
    return pairs


def deduplicate(gallery, level: int = 2, client=None, *, tile: int = 2048, threads: int | None = None,
                progress: Callable[[int, int], None] | None = None) -> DuplicateReport:
    """Every pair of gallery entries that match at the level, each once, as
    (a, b) with a before b in gallery order. The all-pairs square is cut into
    tiles of tile x tile entries, spread over the workers; progress, when
    given, is called with (tiles done, tiles in all) as they finish."""
    from distributed import as_completed

    if tile <= 0:
        raise ValueError("tile must be positive")
    owned = not isinstance(gallery, DistributedGallery)
    dg = DistributedGallery(gallery, client) if owned else gallery
    try:
        client = dg.client
        blocks = [(s, start, min(start + tile, shard.count))
                  for s, shard in enumerate(dg.gallery.shards) for start in range(0, shard.count, tile)]
        futures = {}
        for i, (s, a0, a1) in enumerate(blocks):
            for t, b0, b1 in blocks[i:]:
                future = client.submit(_dedup_tile, dg.loaded[s], (a0, a1), dg.loaded[t], (b0, b1), level, threads,
                                       pure=False)
                futures[future] = (s, t)
        faults: dict[int, ShardFault] = {}
        tiles: list[tuple[int, int, np.ndarray]] = []
        done = 0
        for future in as_completed(list(futures)):
            s, t = futures[future]
            answer = future.result()
            _raise_worker_problem([answer])
            if isinstance(answer, ShardFault):
                faults[s if answer.shard == dg.gallery.shards[s].name else t] = answer
            else:
                tiles.append((s, t, answer))
            done += 1
            if progress is not None:
                progress(done, len(futures))
        searched = [n for n in range(len(dg.gallery.shards)) if n not in faults]
        view = _SearchedGallery([dg.gallery.shards[n] for n in searched])
        offset = {n: int(view.offsets[k]) for k, n in enumerate(searched)}
        parts = [np.column_stack((p[:, 0] + offset[s], p[:, 1] + offset[t]))
                 for s, t, p in tiles if s in offset and t in offset and len(p)]
        pairs = np.concatenate(parts) if parts else np.empty((0, 2), np.int64)
        pairs = pairs[np.lexsort((pairs[:, 1], pairs[:, 0]))]
        def name(index):
            shard = int(np.searchsorted(view.offsets, index, side="right") - 1)
            return view.identifier(shard, int(index - view.offsets[shard]))

        names = [(name(a), name(b)) for a, b in pairs]
        skipped = tuple(dg.gallery.faults) + tuple(faults[n] for n in sorted(faults))
        return DuplicateReport(pairs, names, skipped)
    finally:
        if owned:
            dg.release()


# ---------------------------------------------------------------- command line

def _candidate_json(candidate: Candidate) -> dict:
    return {"identifier": candidate.identifier, "index": candidate.index, "shard": candidate.shard,
            "position": candidate.position, "score": candidate.score}


def main(argv: Sequence[str] | None = None) -> int:
    """python3 -m zentrova.distributed identify|dedup ...: the distributed
    calls from a shell (and behind ``zentrova-cli identify --scheduler``).
    Exit status 0 for a match (identify) or done (dedup), 1 for no match,
    2 when a shard was skipped or the input is bad."""
    import argparse
    import json

    parser = argparse.ArgumentParser(prog="python3 -m zentrova.distributed", description=main.__doc__)
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("identify", "dedup"):
        command = commands.add_parser(name)
        where = command.add_mutually_exclusive_group(required=True)
        where.add_argument("--scheduler", help="address of a running scheduler, such as tcp://HOST:8786")
        where.add_argument("--local", type=int, metavar="N", help="start a local cluster of N worker processes")
        command.add_argument("--level", type=int, default=2, choices=range(5))
        command.add_argument("--json", action="store_true", help="print one JSON object")
        command.add_argument("gallery", help="gallery directory of shards")
        if name == "identify":
            command.add_argument("--best", type=int, default=5, help="how many of the best scores to list")
            command.add_argument("--label", action="append", default=[],
                                 help="name to print for a probe instead of its file (in probe order)")
            command.add_argument("probes", nargs="+", help="480-byte template files")
    args = parser.parse_args(argv)

    from distributed import Client, LocalCluster

    problem = library_problem()
    if problem is not None:
        print(f"zentrova.distributed: {problem}", file=sys.stderr)
        return 2
    try:
        gallery = Gallery(args.gallery)
        probes = []
        for path in getattr(args, "probes", []):
            with open(path, "rb") as f:
                probes.append(f.read())
        probes = _gallery.as_template_array(probes) if probes else None
    except (OSError, ValueError) as e:
        print(f"zentrova.distributed: {e}", file=sys.stderr)
        return 2
    cluster = LocalCluster(n_workers=args.local, threads_per_worker=1, dashboard_address=":0") if args.local else None
    try:
        with Client(cluster if cluster else args.scheduler) as client:
            if args.command == "identify":
                report = identify(probes, gallery, args.level, client, best=args.best)
            else:
                report = deduplicate(gallery, args.level, client)
    except WorkerSetupError as e:
        print(f"zentrova.distributed: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"zentrova.distributed: {args.scheduler or 'local cluster'}: {e}", file=sys.stderr)
        return 2
    finally:
        if cluster is not None:
            cluster.close()
    for fault in report.skipped:
        print(f"zentrova.distributed: {fault} (skipped)", file=sys.stderr)
    if args.command == "dedup":
        if args.json:
            print(json.dumps({"level": args.level, "pairs": [[a, b] for a, b in report.identifiers],
                              "skipped": [f.shard for f in report.skipped]}))
        else:
            for a, b in report.identifiers:
                print(f"{a}\t{b}")
        return 2 if report.skipped else 0
    labels = args.label + args.probes[len(args.label):]
    for path, result in zip(labels, report.results):
        if args.json:
            print(json.dumps({"probe": path, "level": args.level, "code": result.code,
                              "match": _candidate_json(result.match) if result.match else None,
                              "best": [_candidate_json(c) for c in result.best],
                              "skipped": [f.shard for f in report.skipped]}))
            continue
        if result.match:
            m = result.match
            print(f"{path}: matches {m.identifier} ({m.shard}, position {m.position}) at level {args.level} "
                  f"(score {m.score})")
        elif result.code == NO_MATCH:
            print(f"{path}: no match at level {args.level}")
        else:
            print(f"{path}: probe refused (result {result.code})")
        print("best scores:")
        for c in result.best:
            print(f"  {c.score:5d}  {c.identifier}")
    if report.skipped or any(r.code not in (OK, NO_MATCH) for r in report.results):
        return 2
    return 0 if all(r.code == OK for r in report.results) else 1


if __name__ == "__main__":
    # Run through the package module, so that the tasks sent to the workers
    # are found there by name.
    from zentrova.distributed import main as _main

    sys.exit(_main())
