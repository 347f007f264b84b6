"""Prints a SHA-256 digest of every batch result of the installed tempyx on a
fixed grid of instants (the lists and their NumPy forms, the matrices of some
of them computed one at a time, state vectors, datetime64 counts), and of the
quantities of arrays built from NumPy inputs (datetime64 values, two-part
Julian dates, calendar fields), one line per entry and one for all: two
builds whose lines agree give the same bits.  make test-cross-aarch64-python
compares the aarch64 module under qemu with the portable x86-64 build this
way.

    python tools/result_digest.py
"""

import hashlib

import numpy as np

import tempyx

VALUES = [
    "jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt",
    "gast", "gmst", "px", "py", "tai_minus_utc", "ut1_minus_utc",
]  # fmt: skip
MATRICES = [
    "gtod_to_itrf", "teme_to_gtod", "tod_to_teme", "mod_to_tod", "j2000_to_mod", "itrf_to_j2000",
]  # fmt: skip
# 1800 to 2200 (both tables' ends and beyond), an odd count so that the steps
# are not round; every 997th instant also alone.
COUNT = 20011
SINGLES = range(0, COUNT, 997)
# Calendar fields, negative ones and carries included.
FIELD_RANGES = [
    (1700, 2300),
    (-9, 15),
    (-40, 70),
    (-30, 50),
    (-100, 130),
    (-100, 130),
    (-(10**9), 2 * 10**9),
]


def digest(values):
    return hashlib.sha256(np.ascontiguousarray(values, dtype=np.float64).tobytes())


def main() -> None:
    a = tempyx.DateTime(1800, 1, 1)
    b = tempyx.DateTime(2200, 1, 1, 0, 0, 0, 123456789)
    arr = tempyx.linspace(a, b, COUNT)
    whole = hashlib.sha256()
    for name in VALUES + MATRICES:
        data = np.asarray(getattr(arr, name)(), dtype=np.float64)
        # The NumPy results are the lists' bytes.
        assert getattr(arr.np, name)().tobytes() == data.tobytes(), f"arr.np.{name}"
        whole.update(data.tobytes())
        print(name, digest(data).hexdigest())
    singles = np.asarray([getattr(arr[i], m)() for i in SINGLES for m in MATRICES])
    whole.update(np.ascontiguousarray(singles).tobytes())
    print("single instants", digest(singles).hexdigest())
    # State vectors from low orbit to geostationary distance, and the
    # instants as datetime64[ns] (whose range ends in 1677 and 2262).
    radius = np.linspace(6500.0, 42164.0, COUNT)[:, None]
    angle = np.linspace(0.0, 40.0, COUNT)[:, None]
    r = radius * np.hstack([np.cos(angle), np.sin(angle), np.sin(3 * angle) / 2])
    v = np.hstack([-np.sin(angle), np.cos(angle), np.cos(5 * angle)]) * 7.5
    for name in ("teme_to_itrf", "itrf_to_teme"):
        states = np.concatenate(getattr(arr, name)(r, v))
        whole.update(states.tobytes())
        print(name, digest(states).hexdigest())
    stamps = tempyx.linspace(tempyx.DateTime(1678, 1, 1), b - tempyx.years(1), COUNT)
    counts = stamps.to_datetime64().view(np.int64)
    whole.update(counts.tobytes())
    print("to_datetime64", hashlib.sha256(counts.tobytes()).hexdigest())
    for name, built in built_from_numpy().items():
        data = np.asarray([getattr(built, v)() for v in VALUES], dtype=np.float64)
        whole.update(data.tobytes())
        print(name, digest(data).hexdigest())
    print("all", whole.hexdigest())


def built_from_numpy():
    """Arrays of COUNT instants from each NumPy builder, on fixed random inputs:
    nanoseconds over 1678 to 2262, Julian dates from 1582 to 2999 in two
    parts, calendar fields with carries."""
    rng = np.random.default_rng(2027)
    first, last = (np.datetime64(d, "ns").view("i8") for d in ("1678-01-01", "2262-01-01"))
    stamps = rng.integers(first, last, COUNT).view("M8[ns]")
    days = np.floor(rng.uniform(2299160, 2816788, COUNT)) + 0.5
    fields = [rng.integers(low, high, COUNT) for low, high in FIELD_RANGES]
    array = tempyx.DateTimeArray
    return {
        "from_datetime64": array.from_datetime64(stamps),
        "from_jd": array.from_jd(days, rng.uniform(-1, 1, COUNT)),
        "from_fields": array.from_fields(*fields),
    }


if __name__ == "__main__":
    main()
