#!/usr/bin/env python3
"""Runs several extraction timers in turn on one pinned core, round after
round, so that the load of a shared machine falls on all of them alike, and
prints the median over the rounds of every figure each one reports.

    bench/alternate_builds.py --cpu 7 --rounds 9 \\
        'main=/path/to/old/extraction_timer' \\
        'avx2=build/bench/bench/extraction_timer --table avx2' \\
        'wine=wine build/win32/bin/extraction_timer.exe'

Each command prints one line of `name value` pairs (bench/extraction_timer.cpp);
the first label is the one the others are compared with.
"""
import argparse
import shlex
import statistics
import subprocess
import sys
import tempfile


def run(command, cpu):
    # Output through a file: Wine's helper processes inherit a pipe and keep
    # it open after the program ends.
    with tempfile.TemporaryFile(mode="w+") as out_file:
        subprocess.run(["taskset", "-c", str(cpu)] + shlex.split(command),
                       check=True, stdout=out_file, stderr=subprocess.DEVNULL)
        out_file.seek(0)
        out = out_file.read()
    line = [l for l in out.splitlines() if l.startswith("prints ")]
    if not line:
        sys.exit(f"{command}: {out.strip()}")
    words = line[-1].split()
    return {words[i]: float(words[i + 1]) for i in range(0, len(words) - 1, 2)}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cpu", type=int, default=0, help="the core every run is pinned to")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("timers", nargs="+", help="label=command")
    args = parser.parse_args()
    timers = [t.split("=", 1) for t in args.timers]
    figures = {label: [] for label, _ in timers}
    for round_ in range(args.rounds):
        for label, command in timers:
            figures[label].append(run(command, args.cpu))
        print(f"round {round_ + 1}: " + ", ".join(
            f"{label} {figures[label][-1]['median_us']:.0f} us" for label, _ in timers),
              file=sys.stderr)
    names = [n for n in figures[timers[0][0]][0] if n != "prints"]
    first = timers[0][0]
    medians = {label: {n: statistics.median(r[n] for r in rounds) for n in names}
               for label, rounds in figures.items()}
    print(f"median over {args.rounds} rounds on core {args.cpu}, microseconds "
          f"(median per print over {int(figures[first][0]['prints'])} prints):")
    print(f"{'stage':<26}" + "".join(f"{label:>12}" for label, _ in timers))
    for n in names:
        print(f"{n:<26}" + "".join(f"{medians[label][n]:>12.1f}" for label, _ in timers))
    print(f"{'ratio to ' + first:<26}" + "".join(
        f"{medians[label]['median_us'] / medians[first]['median_us']:>12.3f}"
        for label, _ in timers))


if __name__ == "__main__":
    main()
