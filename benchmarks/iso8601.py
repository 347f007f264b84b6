"""Cost per text of reading ISO 8601 texts into instants: tempyx against NumPy's parser.

Rows, on the same N texts of random nanosecond instants over 1970-2100
(``YYYY-MM-DDThh:mm:ss.fffffffff``, no zone, which NumPy reads without a warning):

- ``from_isoformat(list)``: ``tempyx.DateTimeArray.from_isoformat(texts)``, the texts a list of str
- ``from_isoformat(array)``: the same from a NumPy array of str (``<U29``)
- ``numpy datetime64[ns]``: ``numpy.array(texts, dtype="datetime64[ns]")``, NumPy's parser
- ``fromisoformat loop``: ``DateTimeArray([DateTime.fromisoformat(s) for s in texts])``, one
  Python object per text

tempyx's rows build complete instants (every time scale, GMST, nutation and GAST set up);
NumPy's row only counts nanoseconds since 1970.  Each of ``--rounds`` rounds times every row
once, in turn (interleaved, so that a change of load reaches all alike); printed are the
median and the spread (min-max) per text, the ratio of the medians against NumPy, and the
machine's load average before and after.

Usage: iso8601.py [--n N] [--rounds R] [--json OUT]
"""

import argparse
import json
import os
import statistics
import sys
from pathlib import Path

import numpy as np

import tempyx

sys.path.insert(0, str(Path(__file__).resolve().parent))
from compare_erfa import timed


def texts_of(n, seed=30):
    rng = np.random.default_rng(seed)
    span = np.datetime64("2100-01-01", "ns").astype(np.int64)
    stamps = rng.integers(0, span, n).astype("datetime64[ns]")
    texts = [str(s) for s in np.datetime_as_string(stamps, unit="ns")]
    return texts, np.array(texts)


def rows(texts, array):
    return {
        "from_isoformat(list)": lambda: tempyx.DateTimeArray.from_isoformat(texts),
        "from_isoformat(array)": lambda: tempyx.DateTimeArray.from_isoformat(array),
        "numpy datetime64[ns]": lambda: np.array(texts, dtype="datetime64[ns]"),
        "fromisoformat loop": lambda: tempyx.DateTimeArray(
            [tempyx.DateTime.fromisoformat(s) for s in texts]
        ),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=10**6)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--json")
    args = parser.parse_args()
    texts, array = texts_of(args.n)
    work = rows(texts, array)
    # The same instants either way, to the nanosecond.
    arr = tempyx.DateTimeArray.from_isoformat(texts[:1000])
    ours = np.array([arr[i].isoformat()[:-1] for i in range(len(arr))], dtype="datetime64[ns]")
    assert (ours == np.array(texts[:1000], dtype="datetime64[ns]")).all()
    for run in work.values():  # warm-up
        run()
    load_before = os.getloadavg()
    seconds = {name: [] for name in work}
    for _ in range(args.rounds):
        for name, run in work.items():
            seconds[name] += timed(run, 1)
    load_after = os.getloadavg()
    numpy_median = statistics.median(seconds["numpy datetime64[ns]"])
    print(
        f"N = {args.n}, {args.rounds} rounds; load average {load_before[0]:.2f} before, "
        f"{load_after[0]:.2f} after ({os.cpu_count()} CPUs)"
    )
    print(f"{'row':24} {'median ns/text':>15} {'spread':>17} {'vs NumPy':>9}")
    report = {}
    for name, times in seconds.items():
        per_text = [t / args.n * 1e9 for t in times]
        median = statistics.median(per_text)
        ratio = numpy_median / statistics.median(times)
        print(f"{name:24} {median:15.1f} {min(per_text):8.1f}-{max(per_text):8.1f} {ratio:8.2f}x")
        report[name] = {"median_ns": median, "min_ns": min(per_text), "max_ns": max(per_text)}
    if args.json:
        with open(args.json, "w") as out:
            json.dump({"n": args.n, "load": [load_before, load_after], "rows": report}, out)


if __name__ == "__main__":
    main()
