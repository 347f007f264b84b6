"""Prints a SHA-256 digest of every batch result of the installed tempyx on a
fixed grid of instants (and of the matrices of some of them computed one at a
time), one line per entry and one for all: two builds whose lines agree give
the same bits.  make test-cross-aarch64-python compares the aarch64 module
under qemu with the portable x86-64 build this way.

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
    print("all", whole.hexdigest())


if __name__ == "__main__":
    main()
