"""ITRF -> J2000 for many instants on every core: threads, then a Dask cluster.

The work: a ground station's ITRF position rotated to J2000, and GAST, at n
instants evenly spaced over the year 2020.  It is cut into chunks, and each
chunk is described by plain numbers only: the calendar fields of its first and
last instant (as seconds and nanoseconds after 2020-01-01 0h UTC; `DateTime`
carries overflowing clock fields, so these are valid fields) and its count.
Instants do not pickle, so they are never shipped: whoever computes a chunk
builds its instants there with `tempyx.linspace` and sends back NumPy arrays.

The same chunk function runs three ways:

* serial: one chunk after the other in this thread;
* threads: a `concurrent.futures.ThreadPoolExecutor` in this process.  This
  scales with the cores only where tempyx releases the interpreter lock in
  its batch calls; the NumPy conversion of each chunk holds it either way;
* dask: a Dask distributed `LocalCluster` of worker processes, one thread
  each.  On a real cluster, give `--scheduler ADDRESS` instead; every worker
  needs tempyx installed.

Each parallel result is checked against the serial one, bit for bit.

Usage:
  python examples/parallel.py [--n N] [--chunk C] [--threads K] [--workers W]
                              [--modes serial,threads,dask] [--repeats R]
                              [--scheduler ADDRESS] [--output NPZ] [--json OUT]

`--n 10000000 --repeats 3` is the run that docs/scaling.md reports.
"""

import argparse
import json
import logging
import os
import statistics
import time
from collections.abc import Callable, Iterable
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

import numpy as np

import tempyx

START = (2020, 1, 1)  # 0h UTC
SPAN_NS = 366 * 86400 * 10**9  # the year 2020, in nanoseconds
NS_PER_S = 10**9
# A ground station in the ITRF (km): roughly Greenwich, on the ellipsoid.
STATION_ITRF = np.array([3980.608, -0.102, 4966.862])

Spec = tuple[int, int, int, int, int]  # first (s, ns), last (s, ns), count


def chunk_specs(n: int, chunk: int) -> list[Spec]:
    """Chunks of the n instants START + i * step, step = SPAN_NS // n ns, i = 0 .. n - 1."""
    step = SPAN_NS // n
    specs = []
    for first in range(0, n, chunk):
        last = min(first + chunk, n) - 1
        s0, ns0 = divmod(first * step, NS_PER_S)
        s1, ns1 = divmod(last * step, NS_PER_S)
        specs.append((s0, ns0, s1, ns1, last - first + 1))
    return specs


def rotate_chunk(spec: Spec) -> tuple[np.ndarray, np.ndarray]:
    """GAST (rad, shape (m,)) and the station in J2000 (km, shape (m, 3)) for one chunk."""
    s0, ns0, s1, ns1, count = spec
    first = tempyx.DateTime(*START, 0, 0, s0, ns0)
    last = tempyx.DateTime(*START, 0, 0, s1, ns1)
    instants = tempyx.linspace(first, last, count)
    gast = np.array(instants.gast())
    itrf_to_j2000 = np.array(instants.itrf_to_j2000())  # (m, 3, 3)
    return gast, itrf_to_j2000 @ STATION_ITRF


Chunks = list[tuple[np.ndarray, np.ndarray]]


def joined(chunks: Chunks) -> tuple[np.ndarray, np.ndarray]:
    return np.concatenate([g for g, _ in chunks]), np.concatenate([r for _, r in chunks])


def run_serial(specs: list[Spec]) -> Chunks:
    return [rotate_chunk(s) for s in specs]


def threads_runner(threads: int) -> tuple[Callable[[list[Spec]], Chunks], Callable[[], None]]:
    pool = ThreadPoolExecutor(max_workers=threads)
    return (lambda specs: list(pool.map(rotate_chunk, specs))), pool.shutdown


def dask_runner(
    workers: int, scheduler: str | None
) -> tuple[Callable[[list[Spec]], Chunks], Callable[[], None]]:
    from dask.distributed import Client, LocalCluster

    if scheduler:
        cluster, client = None, Client(scheduler)
    else:
        cluster = LocalCluster(
            n_workers=workers,
            threads_per_worker=1,
            processes=True,
            dashboard_address=":0",
            silence_logs=logging.ERROR,
        )
        client = Client(cluster)

    def run(specs: list[Spec]) -> Chunks:
        # pure=False: every repeat computes again instead of reusing results.
        return client.gather(client.map(rotate_chunk, specs, pure=False))

    def close() -> None:
        client.close()
        if cluster is not None:
            cluster.close()

    return run, close


def timed(run: Callable[[list[Spec]], Chunks], specs: list[Spec]) -> tuple[float, Chunks]:
    start = time.perf_counter()
    chunks = run(specs)
    return time.perf_counter() - start, chunks


def spread(seconds: Iterable[float]) -> str:
    s = sorted(seconds)
    return f"median {statistics.median(s):.3f} s (min {s[0]:.3f}, max {s[-1]:.3f}, {len(s)} runs)"


def main() -> None:
    parser = argparse.ArgumentParser(description="ITRF -> J2000 in chunks on threads and Dask.")
    parser.add_argument("--n", type=int, default=10**6, help="instants (default 10**6)")
    parser.add_argument("--chunk", type=int, default=250_000, help="instants per chunk")
    parser.add_argument("--threads", type=int, default=os.cpu_count(), help="threads")
    parser.add_argument("--workers", type=int, default=os.cpu_count(), help="Dask processes")
    parser.add_argument("--modes", default="serial,threads,dask", help="comma-separated")
    parser.add_argument("--repeats", type=int, default=1, help="timed runs of each mode")
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--output", type=Path, help="write every mode's result to this .npz")
    parser.add_argument("--json", type=Path, help="write the timings to this JSON file")
    args = parser.parse_args()
    if args.n < 1 or args.chunk < 1 or args.repeats < 1:
        parser.error("--n, --chunk and --repeats must be positive")
    modes = args.modes.split(",")
    unknown = set(modes) - {"serial", "threads", "dask"}
    if unknown:
        parser.error(f"unknown modes: {', '.join(sorted(unknown))}")

    specs = chunk_specs(args.n, args.chunk)
    print(f"{args.n} instants over 2020 in {len(specs)} chunks of up to {args.chunk}")
    runners: dict[str, Callable[[list[Spec]], Chunks]] = {}
    closers = []
    started = {}
    for mode in modes:
        start = time.perf_counter()
        if mode == "serial":
            runners[mode] = run_serial
        elif mode == "threads":
            runners[mode], close = threads_runner(args.threads)
            closers.append(close)
        else:
            runners[mode], close = dask_runner(args.workers, args.scheduler)
            closers.append(close)
        # Warm-up, untimed: imports and first calls on every thread or worker.
        runners[mode](chunk_specs(1000, 100))
        started[mode] = time.perf_counter() - start
    if "dask" in modes:
        print(f"Dask cluster up and warm in {started['dask']:.1f} s (not timed below)")

    seconds: dict[str, list[float]] = {m: [] for m in modes}
    results: dict[str, tuple[np.ndarray, np.ndarray]] = {}
    try:
        # The repeats alternate between the modes, so that a change of load
        # on the machine reaches all of them alike.
        for _ in range(args.repeats):
            for mode in modes:
                elapsed, chunks = timed(runners[mode], specs)
                seconds[mode].append(elapsed)
                results[mode] = joined(chunks)
                del chunks
    finally:
        for close in closers:
            close()

    label = {
        "serial": "serial, one thread",
        "threads": f"threads ({args.threads})",
        "dask": f"Dask ({args.scheduler or f'LocalCluster, {args.workers} processes'})",
    }
    base = statistics.median(seconds[modes[0]])
    for mode in modes:
        med = statistics.median(seconds[mode])
        line = f"{label[mode]:40s} {spread(seconds[mode])}, {med / args.n * 1e9:.0f} ns/instant"
        if mode != modes[0]:
            line += f", {base / med:.2f}x {modes[0]}"
        print(line)
    reference_gast, reference_r = results[modes[0]]
    for mode in modes[1:]:
        gast, r = results[mode]
        same = np.array_equal(gast, reference_gast) and np.array_equal(r, reference_r)
        print(f"{mode} result identical to {modes[0]}: {same}")
    r = reference_r[-1]
    print(f"station at the last instant, J2000 (km): {r[0]:.3f} {r[1]:.3f} {r[2]:.3f}")

    if args.output:
        args.output.parent.mkdir(parents=True, exist_ok=True)
        arrays = {f"{m}_{k}": v for m, res in results.items() for k, v in zip(("gast", "r"), res)}
        np.savez(args.output, **arrays)
        print(f"results written to {args.output}")
    if args.json:
        args.json.parent.mkdir(parents=True, exist_ok=True)
        record = {
            "n": args.n,
            "chunk": args.chunk,
            "threads": args.threads,
            "workers": args.workers,
            "cpu_count": os.cpu_count(),
            "seconds": seconds,
            "startup_seconds": started,
        }
        args.json.write_text(json.dumps(record, indent=2))


if __name__ == "__main__":
    main()
