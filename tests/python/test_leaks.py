"""Memory stays flat over many rounds of every kind of call, the failing ones included."""

import gc
import os

import numpy as np
import pytest
from child import linux_only, under_asan

import tempyx

ROUNDS = 10_000
WARM_UP = 1_000
# One leaked instant per round (a native record of about 200 bytes plus its Python object)
# would add more than 2 MiB over the rounds; noise from the allocators stays well below 1 MiB.
BOUND = 1 << 20
NOT_A_TIME = np.array(["2000-01-01", "NaT"], "M8[s]")


def resident_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


FAR = tempyx.DateTime(2300, 1, 1)
ROWS = np.array([[7000.0, 0.0, 0.0], [0.0, 7.5, 0.0], [1.0, 2.0, 3.0]])


class Raising:
    def __array__(self, dtype=None, copy=None):
        raise ValueError("no array")


def one_round(i):
    a = tempyx.DateTime(2000 + i % 50, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 60, i)
    b = a + tempyx.TimeDelta(days=3, hours=5, nanoseconds=7)
    difference = b - a
    c = b - difference
    arr = tempyx.DateTimeArray([a, b, c])
    values = [arr.jd_utc(), arr.mjd_tt(), arr.gast(), arr.px(), arr.tai_minus_utc()]
    matrices = [arr.itrf_to_j2000(), arr.mod_to_tod(), a.j2000_to_mod(), b.gtod_to_itrf()]
    texts = [str(a), repr(difference), str(arr[-1])]
    converted = tempyx.jd_to_datetime(a.jd_utc)
    spans = [tempyx.linspace(a, b, 3), tempyx.arange(a, b, tempyx.days(1))]
    arrays = [arr.np.gast(), arr.np.itrf_to_j2000(), arr.to_datetime64(), tempyx.tables()]
    arrays += [*arr.teme_to_itrf(ROWS, ROWS), *a.itrf_to_teme(ROWS[0], ROWS[1])]
    stamps = np.array([i, 2 * i, 3 * i], "M8[s]")
    built = [
        tempyx.DateTimeArray.from_datetime64(stamps),
        tempyx.DateTimeArray.from_jd([a.jd_utc, b.jd_utc], 1e-9),
        tempyx.DateTimeArray.from_fields(2000, 1, [1, 2, 3], i % 24),
    ]
    failures = 0
    for failing in (
        lambda: a + tempyx.years(2**31 - 1),  # OverflowError
        lambda: tempyx.jd_to_datetime(float("nan")),  # ValueError
        lambda: tempyx.linspace(a, b, -1),  # ValueError from the container
        lambda: arr[3],  # IndexError
        lambda: a + None,  # TypeError from overload resolution
        lambda: tempyx.DateTimeArray.__new__(tempyx.DateTimeArray).jd_utc(),  # TypeError
        lambda: tempyx.DateTimeArray([a, FAR]).to_datetime64(),  # ValueError, result made
        lambda: arr.teme_to_itrf(ROWS, Raising()),  # ValueError from __array__, after r
        lambda: tempyx.DateTimeArray.from_datetime64(NOT_A_TIME),  # ValueError, native
        lambda: tempyx.DateTimeArray.from_datetime64(stamps.view("i8")),  # TypeError
        lambda: tempyx.DateTimeArray.from_jd([1.0, 2.0], [1.0, 2.0, 3.0]),  # ValueError
        lambda: tempyx.DateTimeArray.from_fields(2000, 1, [1, 2**40]),  # TypeError in the copy
        lambda: tempyx.DateTimeArray.from_fields(2000, 1, [1, 2**31 - 1], 24),  # OverflowError
    ):
        try:
            failing()
        except (OverflowError, ValueError, IndexError, TypeError):
            failures += 1
    assert failures == 13
    return values, matrices, texts, converted, spans, arrays, built


@linux_only("the resident size from /proc/self/statm")
@pytest.mark.skipif(under_asan(), reason="AddressSanitizer's quarantine holds freed memory")
def test_resident_memory_stays_flat_over_many_rounds():
    for i in range(WARM_UP):
        one_round(i)
    gc.collect()
    before = resident_bytes()
    for i in range(ROUNDS):
        one_round(i)
    gc.collect()
    after = resident_bytes()
    assert after - before < BOUND, f"resident memory grew from {before} to {after} bytes"
