"""ITRF -> J2000 for many instants on every core: threads, then a Dask cluster.

The work: the ITRF -> J2000 matrices at n instants evenly spaced over the year
2020, as an (n, 3, 3) array, and a ground station's ITRF position rotated to
J2000 with them.  Instant i is 2020-01-01 0h UTC + i * step, step = 366 days
// n in whole nanoseconds: a datetime64[ns] grid, exact.  The instants are
built where they are used, from datetime64 chunks of that grid
(`DateTimeArray.from_datetime64`), and only NumPy arrays travel: instants do
not pickle, and need not.

The same block function, datetime64 stamps in and (m, 3, 3) matrices out,
runs three ways:

* serial: chunk after chunk in this thread;
* threads: a `concurrent.futures.ThreadPoolExecutor` in this process, which
  scales with the cores because tempyx builds the instants and writes the
  matrices without the interpreter lock;
* dask: a `dask.array` of the stamps, made on the workers chunk by chunk,
  mapped block-wise to (m, 3, 3) blocks (`map_blocks` with `new_axis`) and
  reduced there to the station's positions (`dask.array.einsum`), on a Dask
  distributed `LocalCluster` of worker processes, one thread each.  On a real
  cluster, give `--scheduler ADDRESS` instead; every worker needs tempyx
  installed.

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

START = np.datetime64("2020-01-01T00:00", "ns")  # UTC
YEAR = np.timedelta64(366, "D").astype("timedelta64[ns]")  # the year 2020
# A ground station in the ITRF (km): roughly Greenwich, on the ellipsoid.
STATION_ITRF = np.array([3980.608, -0.102, 4966.862])


def step_of(n: int) -> np.timedelta64:
    """The grid's step for n instants over the year, in whole nanoseconds."""
    return YEAR // n


def stamps_block(index: np.ndarray, step: np.timedelta64) -> np.ndarray:
    """The stamps START + i * step of the grid positions i (any int array)."""
    return START + index * step


def itrf_to_j2000_block(stamps: np.ndarray) -> np.ndarray:
    """ITRF -> J2000 matrices at datetime64 stamps (UTC), shape (m, 3, 3)."""
    return tempyx.DateTimeArray.from_datetime64(stamps).np.itrf_to_j2000()


def station_j2000(matrices: np.ndarray) -> np.ndarray:
    """The station rotated to J2000 (km) by each matrix, shape (m, 3)."""
    return np.einsum("nij,j->ni", matrices, STATION_ITRF)


def chunk_of(first: int, count: int, step: np.timedelta64) -> np.ndarray:
    """The station in J2000 at grid positions first .. first + count - 1."""
    stamps = stamps_block(np.arange(first, first + count), step)
    return station_j2000(itrf_to_j2000_block(stamps))


Run = Callable[[int, int], np.ndarray]  # (n, chunk) -> the station in J2000, (n, 3)


def chunks(n: int, chunk: int) -> list[tuple[int, int]]:
    """(first, count) of each chunk of n instants."""
    return [(first, min(chunk, n - first)) for first in range(0, n, chunk)]


def run_serial(n: int, chunk: int) -> np.ndarray:
    step = step_of(n)
    return np.concatenate([chunk_of(first, count, step) for first, count in chunks(n, chunk)])


def threads_runner(threads: int) -> tuple[Run, Callable[[], None]]:
    pool = ThreadPoolExecutor(max_workers=threads)

    def run(n: int, chunk: int) -> np.ndarray:
        step = step_of(n)
        parts = pool.map(lambda c: chunk_of(*c, step), chunks(n, chunk))
        return np.concatenate(list(parts))

    return run, pool.shutdown


def dask_station_j2000(n: int, chunk: int):
    """The station in J2000 as a dask array, (n, 3): the grid's stamps made
    block by block, each block's matrices an (m, 3, 3) block."""
    import dask.array as da

    index = da.arange(n, chunks=chunk)
    stamps = index.map_blocks(stamps_block, step=step_of(n), dtype="datetime64[ns]")
    matrices = stamps.map_blocks(
        itrf_to_j2000_block,
        dtype=np.float64,
        new_axis=[1, 2],
        chunks=(stamps.chunks[0], (3,), (3,)),
    )
    return da.einsum("nij,j->ni", matrices, STATION_ITRF)


def dask_runner(workers: int, scheduler: str | None) -> tuple[Run, Callable[[], None]]:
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

    def run(n: int, chunk: int) -> np.ndarray:
        return client.compute(dask_station_j2000(n, chunk)).result()

    def close() -> None:
        client.close()
        if cluster is not None:
            cluster.close()

    return run, close


def timed(run: Run, n: int, chunk: int) -> tuple[float, np.ndarray]:
    start = time.perf_counter()
    result = run(n, chunk)
    return time.perf_counter() - start, result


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

    count = len(chunks(args.n, args.chunk))
    print(f"{args.n} instants over 2020 in {count} chunks of up to {args.chunk}")
    runners: dict[str, Run] = {}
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
        runners[mode](1000, 100)
        started[mode] = time.perf_counter() - start
    if "dask" in modes:
        print(f"Dask cluster up and warm in {started['dask']:.1f} s (not timed below)")

    seconds: dict[str, list[float]] = {m: [] for m in modes}
    results: dict[str, np.ndarray] = {}
    try:
        # The repeats alternate between the modes, so that a change of load
        # on the machine reaches all of them alike.
        for _ in range(args.repeats):
            for mode in modes:
                elapsed, results[mode] = timed(runners[mode], args.n, args.chunk)
                seconds[mode].append(elapsed)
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
    for mode in modes[1:]:
        same = np.array_equal(results[mode], results[modes[0]])
        print(f"{mode} result identical to {modes[0]}: {same}")
    r = results[modes[0]][-1]
    print(f"station at the last instant, J2000 (km): {r[0]:.3f} {r[1]:.3f} {r[2]:.3f}")

    if args.output:
        args.output.parent.mkdir(parents=True, exist_ok=True)
        np.savez(args.output, **results)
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
