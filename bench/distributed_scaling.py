#!/usr/bin/python3
"""Scaling of the distributed search, against the search object on one machine.

Builds (once, into --gallery-dir) two galleries of --count templates each:
`jittered`, templates jittered from the real print sets (no two alike), and
`real`, the real prints' impressions other than the first, written again and
again under new identifiers (real minutiae, many exact copies). Probes are
the first impression of each real finger. For each configuration WORKERSxTHREADS
(worker processes x threads per worker) it starts a LocalCluster, loads the
shards on its workers (not timed), and times `zentrova.distributed.identify`;
then times, in this process, the library's search object (CreateSearch,
IdentifyFingerWith) with as many threads on the same gallery, loaded whole.
Both compute every score (--best > 0) and must give the same answers.
Prints a Markdown table: comparisons per second, efficiency against the
one-thread run of the same gallery (throughput / (threads x throughput of
1x1)), and the search object's figure.

    PYTHONPATH=python ZENTROVA_LIBRARY=build/default/libzentrova.so \\
        /usr/bin/python3 bench/distributed_scaling.py --count 200000 \\
        --configs 1x1,2x1,4x1,8x1,1x2,1x4,1x8 --gallery-dir /tmp/zentrova-scaling
"""

import argparse
import sys
import time
from pathlib import Path

import numpy as np
from PIL import Image

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))

import zentrova  # noqa: E402
from zentrova import distributed as zd  # noqa: E402
from zentrova import gallery as zg  # noqa: E402
from zentrova import jitter  # noqa: E402

SETS = ("FVC2002_DB1_B_280x320", "FVC2002_DB3_B_280x320", "FVC2002_DB4_B_280x320")


def real_templates(data: Path):
    """The real prints' templates, and which are a finger's first impression."""
    templates, first = [], []
    for name in SETS:
        for path in sorted((data / name).glob("*.pgm")):
            try:
                template = zentrova.extract(np.asarray(Image.open(path).convert("L"), dtype=np.uint8))
            except zentrova.ExtractionRejected:
                continue
            templates.append(bytes(template))
            first.append(path.stem.endswith("_1"))
    return zg.as_template_array(templates), np.array(first)


def build_gallery(directory: Path, chunks, count: int, shard_size: int) -> zg.Gallery:
    if directory.is_dir():
        existing = zg.Gallery(directory)
        if existing.count == count and not existing.faults:
            return existing
        raise SystemExit(f"{directory} holds another gallery ({existing.count} entries); remove it first")
    gallery = zg.create(directory)
    made = 0
    for chunk in chunks:
        chunk = chunk[: count - made]
        gallery.add(chunk, [f"entry-{made + i:07d}" for i in range(len(chunk))], shard_size)
        made += len(chunk)
        if made >= count:
            break
    return gallery


def repeated(templates: np.ndarray, chunk: int):
    while True:
        yield np.resize(templates, (chunk, templates.shape[1]))
        templates = np.roll(templates, -(chunk % len(templates)), axis=0)


def answers_of(report):
    return [(r.code, r.match.index if r.match else None) for r in report.results]


def time_distributed(workers, threads, args, gallery, probes):
    from distributed import Client, LocalCluster, wait

    with LocalCluster(n_workers=workers, threads_per_worker=threads, processes=True,
                      dashboard_address=":0", silence_logs=40) as cluster, Client(cluster) as client:
        with zd.DistributedGallery(gallery, client) as loaded:
            wait(loaded.loaded)
            zd.identify(probes[:1], loaded, args.level, best=args.best, batch=1)  # libraries loaded
            started = time.perf_counter()
            report = zd.identify(probes, loaded, args.level, best=args.best, batch=1)
            return time.perf_counter() - started, answers_of(report)


def time_search_object(threads, args, templates, probes):
    """The library's search object in this process, over the whole gallery."""
    zd.scores_against(probes[0], templates[:1000], args.level, threads)  # its threads started
    started = time.perf_counter()
    answers = []
    for probe in probes:
        code, scores = zd.scores_against(probe, templates, args.level, threads)
        answers.append(code)
    return time.perf_counter() - started, answers


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=200_000)
    parser.add_argument("--configs", default="1x1,2x1,4x1,8x1,1x2,1x4,1x8",
                        help="WORKERSxTHREADS, comma-separated; 1x1 first (the base of the efficiency)")
    parser.add_argument("--galleries", default="jittered,real")
    parser.add_argument("--probes", type=int, default=4)
    parser.add_argument("--shard-size", type=int, default=6250)
    parser.add_argument("--level", type=int, default=2)
    parser.add_argument("--best", type=int, default=5, help="best scores per probe (> 0: every score)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=1,
                        help="run the configurations this many times, forwards then backwards, and keep each "
                             "one's fastest run (the machine is shared: others' work only slows a run down)")
    parser.add_argument("--data", type=Path, default=ROOT.parent / "shared" / "data")
    parser.add_argument("--gallery-dir", type=Path, default=ROOT / "out" / "scaling-galleries")
    args = parser.parse_args()
    if args.best <= 0:
        raise SystemExit("--best must be positive: the search object's figure computes every score")

    bases, first = real_templates(args.data)
    probes = bases[first][: args.probes]
    configs = [tuple(int(v) for v in c.split("x")) for c in args.configs.split(",")]
    tables = []
    for kind in args.galleries.split(","):
        chunks = (jitter.jittered(bases, args.count, seed=args.seed, chunk=args.shard_size) if kind == "jittered"
                  else repeated(bases[~first], args.shard_size))
        gallery = build_gallery(args.gallery_dir / kind, chunks, args.count, args.shard_size)
        templates = gallery.templates()
        comparisons = len(probes) * gallery.count
        print(f"{kind}: {gallery.count:,} templates in {len(gallery.shards)} shards", flush=True)
        fastest, reference = {}, None
        for round_number in range(args.rounds):
            for workers, threads in configs if round_number % 2 == 0 else configs[::-1]:
                seconds, answers = time_distributed(workers, threads, args, gallery, probes)
                if reference is None:
                    reference = answers
                elif answers != reference:
                    raise SystemExit(f"{workers}x{threads} gave another answer: {answers} != {reference}")
                local, codes = time_search_object(workers * threads, args, templates, probes)
                if codes != [code for code, _ in reference]:
                    raise SystemExit(f"the search object's codes {codes} differ from {reference}")
                print(f"  {workers}x{threads}: {seconds:.1f} s, {comparisons / seconds:,.0f} comparisons/s; "
                      f"search object {comparisons / local:,.0f}/s", flush=True)
                best = fastest.get((workers, threads), (seconds, local))
                fastest[(workers, threads)] = (min(seconds, best[0]), min(local, best[1]))
        rows = [(w, t, fastest[(w, t)][0], comparisons / fastest[(w, t)][0], comparisons / fastest[(w, t)][1])
                for w, t in configs]
        matched = sum(code == 1 for code, _ in reference)
        tables.append((kind, gallery.count, rows, matched))
        del templates

    print(f"\n{len(probes)} probes, level {args.level}, best {args.best} (every score computed), "
          f"fastest of {args.rounds} round(s)\n")
    print("| gallery | worker processes x threads | seconds | comparisons/s | efficiency | "
          "search object, same threads, comparisons/s |")
    print("|---|---:|---:|---:|---:|---:|")
    for kind, count, rows, matched in tables:
        base = rows[0][3] / (rows[0][0] * rows[0][1])
        for workers, threads, seconds, throughput, local in rows:
            print(f"| {kind} ({count:,}, {matched} of {len(probes)} probes matched) | {workers} x {threads} | "
                  f"{seconds:.1f} | {throughput:,.0f} | {throughput / (workers * threads * base):.0%} | {local:,.0f} |")


if __name__ == "__main__":
    main()
