#!/usr/bin/python3
"""Scaling of the distributed search over a synthetic gallery.

Builds (once, into --gallery) a gallery of --count templates jittered from
the real print sets, then, for each number of worker processes, starts a
LocalCluster, loads the shards on its workers (not timed), and times
`zentrova.distributed.identify` of the probes (the first impression of each
real finger, which is not in the gallery). Prints a Markdown table of
comparisons per second and the efficiency against one worker:
efficiency(n) = throughput(n) / (n x throughput(1)).

    PYTHONPATH=python ZENTROVA_LIBRARY=build/default/libzentrova.so \\
        /usr/bin/python3 bench/distributed_scaling.py --count 1000000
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


def build_gallery(directory: Path, bases: np.ndarray, count: int, shard_size: int, seed: int) -> zg.Gallery:
    if directory.is_dir():
        existing = zg.Gallery(directory)
        if existing.count == count and not existing.faults:
            return existing
        raise SystemExit(f"{directory} holds another gallery ({existing.count} entries); remove it first")
    gallery = zg.create(directory)
    made = 0
    for chunk in jitter.jittered(bases, count, seed=seed, chunk=shard_size):
        gallery.add(chunk, [f"synthetic-{made + i:07d}" for i in range(len(chunk))], shard_size)
        made += len(chunk)
    return gallery


def time_search(workers, args, gallery, probes):
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=workers, threads_per_worker=args.threads_per_worker, processes=True,
                      dashboard_address=":0", silence_logs=40) as cluster, Client(cluster) as client:
        with zd.DistributedGallery(gallery, client) as loaded:
            client.gather(loaded.loaded)
            zd.identify(probes[:1], loaded, args.level, best=args.best, batch=1)  # libraries loaded
            started = time.perf_counter()
            report = zd.identify(probes, loaded, args.level, best=args.best, batch=1)
            return time.perf_counter() - started, report


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--count", type=int, default=1_000_000)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--threads-per-worker", type=int, default=1)
    parser.add_argument("--probes", type=int, default=8)
    parser.add_argument("--shard-size", type=int, default=15625)
    parser.add_argument("--level", type=int, default=2)
    parser.add_argument("--best", type=int, default=5, help="best scores per probe (0: the first match only)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--rounds", type=int, default=1,
                        help="run the worker counts this many times, forwards then backwards, and keep each "
                             "count's fastest run (the machine is shared: others' work only slows a run down)")
    parser.add_argument("--data", type=Path, default=ROOT.parent / "shared" / "data")
    parser.add_argument("--gallery", type=Path, default=ROOT / "out" / "synthetic-gallery")
    args = parser.parse_args()

    bases, first = real_templates(args.data)
    probes = bases[first][: args.probes]
    started = time.perf_counter()
    gallery = build_gallery(args.gallery, bases, args.count, args.shard_size, args.seed)
    print(f"gallery: {gallery.count} templates in {len(gallery.shards)} shards from {len(bases)} real ones "
          f"({time.perf_counter() - started:.0f} s to have it ready)", flush=True)

    counts = [int(w) for w in args.workers.split(",")]
    fastest, reference = {}, None
    for round_number in range(args.rounds):
        for workers in counts if round_number % 2 == 0 else counts[::-1]:
            seconds, report = time_search(workers, args, gallery, probes)
            answer = [(r.code, r.match.index if r.match else None) for r in report.results]
            if reference is None:
                reference = answer
            elif answer != reference:
                raise SystemExit(f"{workers} workers gave another answer: {answer} != {reference}")
            fastest[workers] = min(seconds, fastest.get(workers, seconds))
            print(f"{workers} workers: {seconds:.1f} s, {len(probes) * gallery.count / seconds:,.0f} comparisons/s",
                  flush=True)
    rows = [(w, fastest[w], len(probes) * gallery.count / fastest[w]) for w in counts]

    base = rows[0][2] / rows[0][0]
    matched = sum(code == 1 for code, _ in reference)
    print(f"\n{len(probes)} probes x {gallery.count:,} templates, level {args.level}, best {args.best}, "
          f"{args.threads_per_worker} thread(s) per worker, fastest of {args.rounds} round(s); "
          f"{matched} probes matched a jittered copy\n")
    print("| worker processes | seconds | comparisons/s | efficiency |")
    print("|---:|---:|---:|---:|")
    for workers, seconds, throughput in rows:
        print(f"| {workers} | {seconds:.1f} | {throughput:,.0f} | {throughput / (workers * base):.0%} |")


if __name__ == "__main__":
    main()
