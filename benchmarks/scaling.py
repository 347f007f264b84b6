"""Cost per instant of GAST for N instants, tempyx against pyerfa, N = 10 .. 10**6.

The work is work a of libraries.py at each N: ``tempyx.linspace(a, b, N).gast()``
against pyerfa's ``utctai``, ``taitt``, ``utcut1``, ``gmst82 + eqeq94`` on the same
UTC Julian dates and UT1 - UTC (prepared outside the timing).  Every point is
the median of 5 timings, each repeating the work until it covers at least 10**5
instants (results are freed after the timing); each of the 5 rounds sweeps
tempyx and then pyerfa, each in a fresh process.  Prints a table and
draws a log-log plot (matplotlib, installed for benchmarking only).

Usage: scaling.py [--out PNG] [--json OUT]
"""

import argparse
import gc
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import libraries

SIZES = [10, 100, 1000, 10**4, 10**5, 10**6]
REPEATS = 5
MIN_INSTANTS = 10**5


def sweep(library):
    """One timing per size, seconds per instant."""
    make = libraries.gast_tempyx if library == "tempyx" else libraries.gast_erfa
    make(1000)()  # warm-up
    per_instant = {}
    for n in SIZES:
        run = make(n)
        loops = max(1, MIN_INSTANTS // n)
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        results = [run() for _ in range(loops)]
        per_instant[n] = (time.perf_counter() - start) / (loops * n)
        gc.enable()
        del results  # freed outside the timing, as in timing.timed
    return per_instant


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default="build/bench/scaling.png")
    parser.add_argument("--json")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        print(json.dumps({str(n): s for n, s in sweep(args.child).items()}))
        return

    # Each repeat sweeps both libraries, each in a fresh process, so that a
    # change of load on the machine reaches both alike.
    timings = {"tempyx": {n: [] for n in SIZES}, "pyerfa": {n: [] for n in SIZES}}
    for _ in range(REPEATS):
        for library in timings:
            out = subprocess.run(
                [sys.executable, __file__, "--child", library],
                check=True,
                capture_output=True,
                text=True,
            )
            for n, s in json.loads(out.stdout).items():
                timings[library][int(n)].append(s)
    results = {
        library: {n: statistics.median(t) for n, t in per_size.items()}
        for library, per_size in timings.items()
    }

    print("| instants | tempyx per instant | pyerfa per instant | speed-up |")
    print("|---|---|---|---|")
    for n in SIZES:
        t, e = results["tempyx"][n], results["pyerfa"][n]
        print(f"| {n} | {t * 1e9:.0f} ns | {e * 1e9:.0f} ns | {e / t:.1f}x |")
    if args.json:
        with open(args.json, "w") as f:
            json.dump({**results, "timings": timings}, f, indent=2)

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(6.4, 4.2))
    for library, marker in (("tempyx", "o"), ("pyerfa", "s")):
        ax.plot(SIZES, [results[library][n] * 1e9 for n in SIZES], marker=marker, label=library)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ax.set_xlabel("instants per call")
    ax.set_ylabel("time per instant (ns)")
    ax.set_title("GAST from UTC instants (median of 5)")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    Path(args.out).parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(args.out, dpi=120)
    print(f"plot: {args.out}")


if __name__ == "__main__":
    main()
