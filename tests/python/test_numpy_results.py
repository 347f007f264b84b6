"""NumPy results of instant arrays: ``arr.np`` (the twenty batch accessors as
arrays), ``arr.to_datetime64()``, and the compiled-in tables' spans
(``tempyx.tables()``)."""

import datetime as dt
import gc
import math

import numpy as np
import pytest
from child import linux_only, not_under_emulation, run_child, under_asan
from tempyx_names import ARRAY_FLOAT_ACCESSORS, ARRAY_MATRIX_ACCESSORS

import tempyx
from tempyx import DateTime, DateTimeArray

NS_MIN = -(2**63) + 1  # 1677-09-21 00:12:43.145224193; -2**63 is NaT
NS_MAX = 2**63 - 1  # 2262-04-11 23:47:16.854775807
EPOCH = dt.date(1970, 1, 1)


def fields_of(count):
    """The calendar fields of a datetime64[ns] count, by Python integers."""
    days, rest = divmod(count, 86_400 * 10**9)
    date = EPOCH + dt.timedelta(days=days)
    seconds, nanosecond = divmod(rest, 10**9)
    minutes, second = divmod(seconds, 60)
    hour, minute = divmod(minutes, 60)
    return date.year, date.month, date.day, hour, minute, second, nanosecond


@pytest.fixture(scope="module")
def varied():
    """Four hundred instants over 1800-2200, carried and negative fields, and
    records whose pole and GMST were assigned zeros, subnormals, infinities
    and NaN (an odd count, so that the four-instant groups leave a tail)."""
    rng = np.random.default_rng(20261218)
    items = [
        DateTime(*(int(x) for x in row))
        for row in zip(
            rng.integers(1800, 2201, 380),
            rng.integers(1, 13, 380),
            rng.integers(1, 29, 380),
            rng.integers(0, 24, 380),
            rng.integers(0, 60, 380),
            rng.integers(0, 60, 380),
            rng.integers(0, 10**9, 380),
            strict=True,
        )
    ]
    items += [
        DateTime(2010, 1, 32),
        DateTime(2009, 13, 1),
        DateTime(2010, 1, 1, -1),
        DateTime(2016, 12, 31, 23, 59, 60),
        DateTime(2000, 1, 2, 0, -53),
        DateTime(-4712, 1, 1, 12),
    ]
    for value in (0.0, -0.0, 5e-324, math.inf, -math.inf, math.nan, 1e300):
        t = DateTime(2020, 5, 17, 6, 30)
        t.px = t.py = t.gmst = t.gast = value
        items.append(t)
    return DateTimeArray(items)


@pytest.mark.parametrize("name", ARRAY_FLOAT_ACCESSORS + ARRAY_MATRIX_ACCESSORS)
def test_each_numpy_accessor_is_its_list_bit_for_bit(varied, name):
    result = getattr(varied.np, name)()
    listed = getattr(varied, name)()
    shape = (len(varied),) if name in ARRAY_FLOAT_ACCESSORS else (len(varied), 3, 3)
    assert result.shape == shape and result.dtype == np.float64
    assert result.flags.c_contiguous and result.flags.writeable and result.flags.owndata
    # Bytes, so that zero signs and NaN payloads count; [i] is the list's [i].
    assert result.tobytes() == b"".join(np.ascontiguousarray(x).tobytes() for x in listed)


@pytest.mark.parametrize("name", ["gast", "itrf_to_j2000"])
def test_an_empty_array_gives_empty_results(name):
    arr = DateTimeArray([])
    result = getattr(arr.np, name)()
    assert result.shape == ((0,) if name == "gast" else (0, 3, 3))
    assert arr.to_datetime64().dtype == np.dtype("datetime64[ns]")
    assert arr.to_datetime64().shape == (0,)


def test_the_accessor_keeps_its_array_alive():
    results = tempyx.linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 5).np
    gc.collect()
    assert (
        results.gast().tolist()
        == tempyx.linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 5).gast()
    )


# --- datetime64 ---------------------------------------------------------------


def test_datetime64_is_exact_for_random_nanoseconds_over_the_whole_range():
    rng = np.random.default_rng(1678)
    counts = [int(c) for c in rng.integers(NS_MIN, NS_MAX, 3000, endpoint=True)]
    counts += [NS_MIN, NS_MIN + 1, NS_MAX - 1, NS_MAX, -1, 0, 1]
    arr = DateTimeArray([DateTime(*fields_of(c)) for c in counts])
    result = arr.to_datetime64()
    assert result.dtype == np.dtype("datetime64[ns]") and result.flags.c_contiguous
    assert result.view(np.int64).tolist() == counts


@pytest.mark.parametrize(
    ("fields", "expected"),
    [
        ((2010, 1, 32), "2010-02-01"),  # day 32 of January
        ((2000, 1, 2, 0, -53), "2000-01-01T23:07"),  # minute -53
        ((2016, 12, 31, 23, 59, 60), "2017-01-01"),  # second 60: the next minute
        ((2009, 13, 1), "2010-01-01"),  # month 13
        ((2000, 0, 31), "1999-12-31"),  # month 0
        ((2000, 3, 0), "2000-02-29"),  # day 0
        ((2000, 1, 1, 0, 0, 0, -1), "1999-12-31T23:59:59.999999999"),
        ((2000, 1, 1, 0, 0, 0, 2_000_000_007), "2000-01-01T00:00:02.000000007"),
        ((1700, 2, 29, 12), "1700-03-01T12"),  # proleptic Gregorian: 1700 has no 29 February
    ],
)
def test_datetime64_is_the_instant_the_label_denotes(fields, expected):
    [value] = DateTimeArray([DateTime(*fields)]).to_datetime64()
    assert value == np.datetime64(expected, "ns")


@pytest.mark.parametrize(
    ("fields", "position"),
    [
        ((2262, 4, 11, 23, 47, 16, 854775808), 1),  # one nanosecond past the last
        ((1677, 9, 21, 0, 12, 43, 145224192), 1),  # one before the first (NaT's count)
        ((2300, 1, 1), 1),
        ((-(2**31), -(2**31), -(2**31)), 1),
    ],
)
def test_datetime64_outside_its_range_names_the_first_position_and_wraps_nothing(fields, position):
    ok = DateTime(2000, 1, 1)
    arr = DateTimeArray([ok] * position + [DateTime(*fields), DateTime(2400, 1, 1)])
    with pytest.raises(ValueError, match=rf"to_datetime64: element {position} \(") as error:
        arr.to_datetime64()
    assert "datetime64[ns]" in str(error.value)


# --- tables ---------------------------------------------------------------------

BUILT_IN = {
    "earth_orientation_first": dt.date(1992, 5, 1),
    "earth_orientation_last": dt.date(2023, 11, 30),
    "earth_orientation_last_observed": dt.date(2023, 11, 30),
    "earth_orientation_first_mjd": 48743,
    "earth_orientation_last_mjd": 60278,
    "earth_orientation_last_observed_mjd": 60278,
    "last_leap_second": dt.date(2017, 1, 1),
    "tai_minus_utc": 37.0,
    "leap_seconds_expiry": dt.date(2027, 6, 28),
}


def test_tables_give_the_built_in_spans():
    spans = tempyx.tables()
    assert spans == BUILT_IN
    assert [type(v) for v in spans.values()] == [type(v) for v in BUILT_IN.values()]


def test_tables_spans_are_where_the_instants_change_behaviour():
    spans = tempyx.tables()
    last = spans["earth_orientation_last"]
    at_last = DateTimeArray([DateTime(last.year, last.month, last.day)])
    beyond = DateTimeArray([DateTime(last.year + 3, last.month, 1)])
    assert beyond.np.px().tolist() == at_last.np.px().tolist()  # held at the last row
    leap = spans["last_leap_second"]
    before, after = (
        DateTime(leap.year, leap.month, leap.day) - tempyx.seconds(1),
        DateTime(leap.year, leap.month, leap.day),
    )
    offsets = DateTimeArray([before, after]).np.tai_minus_utc().tolist()
    assert offsets == [spans["tai_minus_utc"] - 1, spans["tai_minus_utc"]]


# --- memory -------------------------------------------------------------------

MEMORY_CHILD = """
    import resource
    import tempyx

    arr = tempyx.linspace(tempyx.DateTime(2000, 1, 1), tempyx.DateTime(2020, 1, 1), 1_000_000)
    arr.np.gast()  # NumPy imported, its memory in place
    with open("/proc/self/statm") as statm:
        size = int(statm.read().split()[0]) * resource.getpagesize()
    # 40 MB more address space: room for small objects, not for 72 MB of
    # matrices or 48 MB of state vectors.
    resource.setrlimit(resource.RLIMIT_AS, (size + (40 << 20), size + (40 << 20)))
    import numpy
    r = numpy.zeros((1, 3))
    for call in (arr.np.itrf_to_j2000, lambda: arr.teme_to_itrf(*[numpy.zeros((10**6, 3))] * 2)):
        try:
            call()
            print("made")
        except MemoryError:
            print("MemoryError")
    print(len(arr.np.gast()), arr[0].teme_to_itrf(r[0], r[0])[0].shape)
"""


@linux_only("the child caps its address space (RLIMIT_AS)")
@not_under_emulation("qemu-user keeps a guest's address-space limit off its own allocations")
@pytest.mark.skipif(under_asan(), reason="AddressSanitizer reserves terabytes of address space")
def test_a_result_memory_cannot_hold_raises_memory_error_and_leaves_the_array_usable():
    assert run_child(MEMORY_CHILD).split("\n")[:3] == [
        "MemoryError",
        "MemoryError",
        "1000000 (3,)",
    ]
