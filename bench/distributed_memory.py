#!/usr/bin/python3
"""The distributed search's client on a very large gallery: its peak memory.

Builds (once, into --gallery, a scratch folder outside the source tree: ten
million entries take 4.8 GB) a synthetic gallery of --count entries in
shards of --shard-size: one shard's worth of templates jittered from the
real print sets, written again and again under new identifiers, with the
real prints' other impressions planted in three shards, in two of them as
exact copies (equal keys: the order's exchange sort decides between them).
Then starts a cluster of --workers single-thread worker processes in a
process of its own, and in this process, the client, searches the gallery
for the real first impressions, printing the answers, the time and this
process's peak resident memory before and after.

    PYTHONPATH=python ZENTROVA_LIBRARY=build/default/libzentrova.so \\
        /usr/bin/python3 bench/distributed_memory.py --gallery /work/scratch/ten-million
"""

import argparse
import os
import resource
import subprocess
import sys
import time
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))
sys.path.insert(0, str(ROOT / "bench"))

from distributed_scaling import real_templates  # noqa: E402
from zentrova import distributed as zd  # noqa: E402
from zentrova import gallery as zg  # noqa: E402
from zentrova import jitter  # noqa: E402

PLANTED = (0.05, 0.5, 0.95)  # where the real impressions go, as fractions of the gallery

CLUSTER = """
import sys
from distributed import LocalCluster
cluster = LocalCluster(n_workers=int(sys.argv[1]), threads_per_worker=1, processes=True, dashboard_address=":0",
                       silence_logs=40, memory_limit=0)
print(cluster.scheduler_address, flush=True)
sys.stdin.read()
cluster.close()
"""


def peak_mib() -> float:
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


def build_gallery(directory: Path, bases, others, count: int, shard_size: int, seed: int):
    if directory.is_dir():
        existing = zg.Gallery(directory)
        if existing.count == count and not existing.faults:
            return existing
        raise SystemExit(f"{directory} holds another gallery ({existing.count} entries); remove it first")
    directory.mkdir(parents=True)
    filler = next(jitter.jittered(bases, shard_size, seed=seed, chunk=shard_size))
    shards = (count + shard_size - 1) // shard_size
    planted = {int(f * (shards - 1)): n for n, f in enumerate(PLANTED)}
    for number in range(shards):
        size = min(shard_size, count - number * shard_size)
        templates = filler[:size].copy()
        if number in planted:
            # The first and last planting hold the same copies; the middle one
            # the impressions in reverse.
            mates = others if planted[number] != 1 else others[::-1]
            templates[100:100 + len(mates)] = mates
        zg.write_shard(directory, f"shard-{number:06d}",
                       templates, [f"s{number:04d}-{i:05d}" for i in range(size)])
        if number % 50 == 0:
            print(f"  {number + 1} of {shards} shards written", flush=True)
    return zg.Gallery(directory)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--gallery", type=Path, required=True)
    parser.add_argument("--count", type=int, default=10_000_000)
    parser.add_argument("--shard-size", type=int, default=32768)
    parser.add_argument("--workers", type=int, default=6)
    parser.add_argument("--probes", type=int, default=4)
    parser.add_argument("--level", type=int, default=2)
    parser.add_argument("--best", type=int, default=0)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--data", type=Path, default=ROOT.parent / "shared" / "data")
    parser.add_argument("--build-only", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if ROOT in args.gallery.resolve().parents:
        raise SystemExit("put the gallery outside the source tree")
    probes_file = args.gallery.with_name(args.gallery.name + "-probes.npy")
    if args.build_only:
        bases, first = real_templates(args.data)
        np.save(probes_file, bases[first])
        started = time.perf_counter()
        gallery = build_gallery(args.gallery, bases, bases[~first], args.count, args.shard_size, args.seed)
        print(f"gallery: {gallery.count:,} entries in {len(gallery.shards)} shards "
              f"({time.perf_counter() - started:.0f} s to have it ready)", flush=True)
        return
    # The gallery is made in a process of its own: this one, the client,
    # holds nothing but what the search needs.
    subprocess.run([sys.executable, __file__, "--build-only", *sys.argv[1:]], check=True)
    probes = np.load(probes_file)[: args.probes]

    cluster = subprocess.Popen([sys.executable, "-c", CLUSTER, str(args.workers)], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    try:
        address = cluster.stdout.readline().strip()
        from distributed import Client, wait

        with Client(address) as client:
            before = peak_mib()
            started = time.perf_counter()
            with zd.DistributedGallery(args.gallery, client) as loaded:
                wait(loaded.loaded)  # loaded there, not brought here
                opened = peak_mib()
                print(f"shards loaded on {args.workers} workers in {time.perf_counter() - started:.0f} s; "
                      f"client peak {opened:.0f} MiB (before opening the gallery {before:.0f} MiB)", flush=True)
                started = time.perf_counter()
                report = zd.identify(probes, loaded, args.level, best=args.best, batch=1)
                seconds = time.perf_counter() - started
            for i, result in enumerate(report.results):
                m = result.match
                print(f"  probe {i}: code {result.code}" + (f", {m.identifier} (index {m.index:,}, score {m.score})"
                                                            if m else ""))
            print(f"{len(probes)} probes x {loaded.gallery.count:,} entries in {seconds:.0f} s "
                  f"({len(probes) * loaded.gallery.count / seconds:,.0f} comparisons/s); client peak resident "
                  f"memory {peak_mib():.0f} MiB, {before:.0f} MiB before the gallery was opened "
                  f"(header records of the whole gallery would take {loaded.gallery.count * 480 / 2**20:,.0f} MiB)")
    finally:
        cluster.stdin.close()
        cluster.wait(timeout=120)


if __name__ == "__main__":
    os.environ.setdefault("OMP_NUM_THREADS", "1")
    main()
