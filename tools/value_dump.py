"""Dumps every value of a fixed set of 100,000 instants, to compare two builds
bit for bit: the seven calendar fields, the Julian and modified Julian dates
of the four scales, GMST, GAST, polar motion, TAI-UTC, UT1-UTC and the six
frame matrices, from the batch accessors, and the counts and end dates of a
fixed set of arange and linspace calls.

Usage:
  python tools/value_dump.py dump OUT.npz      (with the build to dump imported)
  python tools/value_dump.py compare A.npz B.npz
"""

from __future__ import annotations

import sys
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests/python"))
from tempyx_names import ARRAY_FLOAT_ACCESSORS as SCALARS
from tempyx_names import ARRAY_MATRIX_ACCESSORS as MATRICES
from tempyx_names import CALENDAR_FIELDS as FIELDS

LEAP_DAYS = [  # the last day before each positive leap second of the built-in table
    (1972, 6, 30), (1972, 12, 31), (1973, 12, 31), (1974, 12, 31), (1975, 12, 31),
    (1976, 12, 31), (1977, 12, 31), (1978, 12, 31), (1979, 12, 31), (1981, 6, 30),
    (1982, 6, 30), (1983, 6, 30), (1985, 6, 30), (1987, 12, 31), (1989, 12, 31),
    (1990, 12, 31), (1992, 6, 30), (1993, 6, 30), (1994, 6, 30), (1995, 12, 31),
    (1997, 6, 30), (1998, 12, 31), (2005, 12, 31), (2008, 12, 31), (2012, 6, 30),
    (2015, 6, 30), (2016, 12, 31),
]  # fmt: skip


def instants(tempyx):
    rng = np.random.default_rng(25)
    out = []
    # 60,000 labels with every field drawn, 1960 to 2035.
    for _ in range(60_000):
        out.append(
            tempyx.DateTime(
                int(rng.integers(1960, 2036)), int(rng.integers(1, 13)),
                int(rng.integers(1, 29)), int(rng.integers(0, 24)), int(rng.integers(0, 60)),
                int(rng.integers(0, 60)), int(rng.integers(0, 1_000_000_000)),
            )
        )  # fmt: skip
    # 20,000 Julian dates, 1970 to 2030.
    for jd in rng.uniform(2440587.5, 2462502.5, 20_000):
        out.append(tempyx.jd_to_datetime(float(jd)))
    # 19,000 labels in the last 100 us of random days, and 1,000 of the leap days.
    days = rng.integers(0, 21915, 19_000)
    for d, ns in zip(days, rng.integers(999_900_000, 1_000_000_000, 19_000), strict=True):
        base = tempyx.jd_to_datetime(2440587.5 + int(d))
        out.append(tempyx.DateTime(base.year, base.month, base.day, 23, 59, 59, int(ns)))
    for i, ns in enumerate(rng.integers(999_900_000, 1_000_000_000, 1_000)):
        out.append(tempyx.DateTime(*LEAP_DAYS[i % len(LEAP_DAYS)], 23, 59, 59, int(ns)))
    return out


def sequences(tempyx):
    """Counts and first/last Julian dates of arange and linspace calls."""
    rng = np.random.default_rng(26)
    rows = []
    steps = [tempyx.seconds(1), tempyx.minutes(10), tempyx.hours(1), tempyx.hours(7)]
    for k in range(2_000):
        t = tempyx.jd_to_datetime(float(rng.uniform(2440587.5, 2462502.5)))
        step = steps[k % 4]
        n = int(rng.integers(1, 50))
        end = t + tempyx.TimeDelta(*(n * c for c in (
            step.years, step.months, step.days, step.hours, step.minutes, step.seconds,
            step.nanoseconds)))  # fmt: skip
        for arr in (tempyx.arange(t, end, step), tempyx.linspace(t, end, n)):
            jd = arr.jd_utc()
            rows.append((len(arr), jd[0] if jd else np.nan, jd[-1] if jd else np.nan))
    return np.array(rows)


def dump(path: str) -> None:
    import tempyx

    arr = tempyx.DateTimeArray(instants(tempyx))
    data = {"fields": np.array([[getattr(t, f) for f in FIELDS] for t in arr])}
    for name in SCALARS:
        data[name] = np.array(getattr(arr, name)())
    for name in MATRICES:
        data[name] = np.array(getattr(arr, name)())
    data["sequences"] = sequences(tempyx)
    np.savez_compressed(path, **data)


def compare(a_path: str, b_path: str) -> None:
    a, b = np.load(a_path), np.load(b_path)
    differs = np.zeros(len(a["fields"]), dtype=bool)
    for name in a.files:
        if name == "sequences":
            continue
        x, y = a[name].reshape(len(differs), -1), b[name].reshape(len(differs), -1)
        rows = ~((x == y) | (np.isnan(x) & np.isnan(y))).all(axis=1)
        print(f"{name:14s} {rows.sum():6d} instants differ")
        differs |= rows
    print(f"instants that differ in any value: {differs.sum()} of {len(differs)}")
    leap_days = {tuple(d) for d in LEAP_DAYS}
    f = a["fields"][differs]
    late = [
        (y, mo, d) in leap_days and (h, mi, s) == (23, 59, 59) and jd % 1 == 0.5
        for (y, mo, d, h, mi, s, _), jd in zip(f, a["jd_utc"][differs], strict=True)
    ]
    step = b["tai_minus_utc"][differs] - a["tai_minus_utc"][differs]
    print(
        f"  of them on a leap day's 23:59:59.x with jd_utc rounded to the next 0h: "
        f"{sum(late)}; TAI-UTC changed by -1 s: {(step == -1).sum()}"
    )
    for i in np.flatnonzero(differs)[:40]:
        f = a["fields"][i]
        print(
            f"  #{i}: {f[0]:04d}-{f[1]:02d}-{f[2]:02d} {f[3]:02d}:{f[4]:02d}:{f[5]:02d}."
            f"{f[6]:09d} tai-utc {a['tai_minus_utc'][i]} -> {b['tai_minus_utc'][i]}, "
            f"ut1-utc {a['ut1_minus_utc'][i]:.9f} -> {b['ut1_minus_utc'][i]:.9f}"
        )
    sa, sb = a["sequences"], b["sequences"]
    seq_rows = ~((sa == sb) | (np.isnan(sa) & np.isnan(sb))).all(axis=1)
    print(f"sequence calls whose count or end dates differ: {seq_rows.sum()} of {len(sa)}")
    idx = np.flatnonzero(seq_rows)
    print(
        f"  arange: {(idx % 2 == 0).sum()}, linspace: {(idx % 2 == 1).sum()}; "
        f"count one more: {(sb[idx, 0] == sa[idx, 0] + 1).sum()}; same first instant: "
        f"{((sa[idx, 1] == sb[idx, 1]) | (sa[idx, 0] == 0)).sum()}"
    )
    for i in np.flatnonzero(seq_rows)[:10]:
        print(f"  call {i} ({'arange' if i % 2 == 0 else 'linspace'}): {sa[i]} -> {sb[i]}")


if __name__ == "__main__":
    if sys.argv[1] == "dump":
        dump(sys.argv[2])
    else:
        compare(sys.argv[2], sys.argv[3])
