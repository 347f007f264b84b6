"""Times the NumPy results of DateTimeArray (``arr.np``, ``to_datetime64``,
``teme_to_itrf``) against the lists they replace, in interleaved rounds, and
reports medians with their spread and the peak memory of a 10**6-instant run.

    python benchmarks/numpy_results.py [--baseline DIR] [--rounds N]

``--baseline DIR`` names a directory holding another build of the module
(``tempyx.cpython-*.so``, say main's): its lists are timed in a child process
in each round, between this build's, so that both see the same load.  Not
part of ``make bench``.
"""

import argparse
import functools
import json
import statistics
import subprocess
import sys
import time
from pathlib import Path

N_LARGE = 10**6
N_SMALL = 10**5


def array(n):
    import tempyx

    return tempyx.linspace(tempyx.DateTime(2000, 1, 1), tempyx.DateTime(2020, 1, 1), n)


def timed(call):
    start = time.perf_counter()
    result = call()
    elapsed = time.perf_counter() - start
    del result
    return elapsed


def one_round():
    """Seconds per call of each entry, one call each, in this process."""
    import numpy as np

    out = {}
    for n in (N_SMALL, N_LARGE):
        arr = array(n)
        out[f"np.gast {n}"] = timed(arr.np.gast)
        if n == N_LARGE:
            rows = np.ones((n, 3))
            for name in ("gtod_to_itrf", "itrf_to_j2000"):
                out[f"np.{name} {n}"] = timed(getattr(arr.np, name))
                out[f"list {name} {n}"] = timed(getattr(arr, name))
            out[f"to_datetime64 {n}"] = timed(arr.to_datetime64)
            out[f"teme_to_itrf {n}"] = timed(functools.partial(arr.teme_to_itrf, rows, rows))
    return out


def baseline_round():
    arr = array(N_LARGE)
    return {
        f"list {name} {N_LARGE}": timed(getattr(arr, name))
        for name in ("gtod_to_itrf", "itrf_to_j2000")
    }


def peak_memory():
    """In a fresh process per result: the resident size (MiB) once 10**6
    instants are built, the peak so far, and what holding the result adds
    to the resident size and to the peak."""
    script = (
        "import resource, sys\n"
        "sys.path.insert(0, {here!r})\n"
        "from numpy_results import array\n"
        "import numpy\n"
        "def resident():\n"
        "    with open('/proc/self/statm') as f:\n"
        "        return int(f.read().split()[1]) * resource.getpagesize() / 2**20\n"
        "def peak():\n"
        "    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024\n"
        "arr = array(10**6)\n"
        "before, peak_before = resident(), peak()\n"
        "result = {call}\n"
        "print(before, peak_before, resident() - before, peak() - peak_before)\n"
    )
    here = str(Path(__file__).parent)
    rows = {}
    for label, call in {
        "np.itrf_to_j2000": "arr.np.itrf_to_j2000()",
        "list itrf_to_j2000": "arr.itrf_to_j2000()",
        "np.gast": "arr.np.gast()",
        "list gast": "arr.gast()",
        "to_datetime64": "arr.to_datetime64()",
        "teme_to_itrf": "arr.teme_to_itrf(*[numpy.ones((10**6, 3))] * 2)",
    }.items():
        out = subprocess.run(
            [sys.executable, "-c", script.format(here=here, call=call)],
            capture_output=True,
            text=True,
            check=True,
        ).stdout.split()
        rows[label] = tuple(float(x) for x in out)
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--baseline")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--worker", choices=["baseline"], help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.worker:
        print(json.dumps(baseline_round()))
        return
    samples: dict[str, list[float]] = {}
    with open("/proc/loadavg") as f:
        load_before = f.read().split()[:3]
    for _ in range(args.rounds):
        for key, value in one_round().items():
            samples.setdefault(key, []).append(value)
        if args.baseline:
            out = subprocess.run(
                [sys.executable, __file__, "--worker", "baseline"],
                capture_output=True,
                text=True,
                check=True,
                env={"PYTHONPATH": args.baseline, "PATH": "/usr/bin:/bin"},
            ).stdout
            for key, value in json.loads(out).items():
                samples.setdefault("baseline " + key, []).append(value)
    with open("/proc/loadavg") as f:
        load_after = f.read().split()[:3]
    print(f"load average before {load_before}, after {load_after}; {args.rounds} rounds")
    for key, values in samples.items():
        n = int(key.rsplit(" ", 1)[1])
        med = statistics.median(values)
        print(
            f"{key:32s} median {med * 1e3:8.2f} ms  {med / n * 1e9:7.2f} ns/instant"
            f"  (min {min(values) * 1e3:.2f}, max {max(values) * 1e3:.2f} ms)"
        )
    for name in ("gtod_to_itrf", "itrf_to_j2000"):
        np_key = f"np.{name} {N_LARGE}"
        for lists in (f"list {name} {N_LARGE}", f"baseline list {name} {N_LARGE}"):
            if lists in samples:
                ratio = statistics.median(samples[lists]) / statistics.median(samples[np_key])
                print(f"{lists} / {np_key}: {ratio:.1f}x")
    print("10**6 instants (records: 176 MB = 168 MiB); resident MiB once built, peak so far;")
    print("what holding each result adds to the resident size and to the peak:")
    for label, (resident, peak, rise, peak_rise) in peak_memory().items():
        print(
            f"  {label:20s} {resident:6.1f} / {peak:6.1f} MiB  +{rise:6.1f} / +{peak_rise:6.1f} MiB"
        )


if __name__ == "__main__":
    main()
