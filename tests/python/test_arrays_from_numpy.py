"""DateTimeArray built from NumPy arrays: datetime64 values, two-part Julian dates and calendar
fields, each element the instant DateTime builds alone from the same fields.

The bad inputs, the interpreter lock, Ctrl-C, leaks and exit are tested with every other batch
entry (test_hostile_inputs.py, test_batch_concurrency.py, test_signal_dispositions.py,
test_leaks.py, test_exit_with_threads.py).
"""

import re
from fractions import Fraction

import numpy as np
import pytest
from tempyx_names import ARRAY_FLOAT_ACCESSORS, CALENDAR_FIELDS

from tempyx import DateTime, DateTimeArray, TimeDelta, jd_to_datetime

NANOSECONDS_PER_DAY = 86_400 * 10**9
UNIX_EPOCH_JD = Fraction(2440587.5)


def assert_same_instants(array, expected):
    """Every element of array has the fields of the instant built alone, and every quantity
    of the batch accessors is bit for bit that instant's."""
    alone = DateTimeArray(expected)
    assert len(array) == len(alone)
    for name in ARRAY_FLOAT_ACCESSORS:
        assert [x.hex() for x in getattr(array, name)()] == [
            x.hex() for x in getattr(alone, name)()
        ], name
    for i in range(len(alone)):
        assert [getattr(array[i], f) for f in CALENDAR_FIELDS] == [
            getattr(alone[i], f) for f in CALENDAR_FIELDS
        ], i


ISO = re.compile(
    r"(-?\d+)(?:-(\d\d))?(?:-(\d\d))?(?:T(\d\d)(?::(\d\d))?(?::(\d\d))?(?:\.(\d+))?)?$"
)


def instant_named(value):
    """The DateTime of the label a datetime64 value names, read from NumPy's own text of it."""
    year, month, day, hour, minute, second, fraction = ISO.match(
        str(np.datetime_as_string(value))
    ).groups()
    nanosecond = int((fraction or "").ljust(9, "0"))
    return DateTime(int(year), int(month or 1), int(day or 1), int(hour or 0), int(minute or 0),
                    int(second or 0), nanosecond)  # fmt: skip


def instant_of_label(days, nanosecond_of_day):
    """The DateTime of a label given as days since 1970 and nanoseconds into the day."""
    seconds, nanosecond = divmod(nanosecond_of_day, 10**9)
    clock = TimeDelta(hours=seconds // 3600, seconds=seconds % 3600, nanoseconds=nanosecond)
    return instant_named(np.datetime64(days, "D")) + clock


UNITS = ["Y", "M", "W", "D", "h", "m", "s", "ms", "us", "ns", "3M", "7D", "10s", "250ms", "100ns"]


@pytest.mark.parametrize("unit", UNITS)
def test_datetime64_in_every_unit_gives_the_instants_its_values_name(unit):
    rng = np.random.default_rng(sum(map(ord, unit)))
    first, last = (np.datetime64(d, "ns").view("i8") for d in ("1678-01-01", "2262-01-01"))
    values = rng.integers(first, last, 300).view("M8[ns]").astype(f"M8[{unit}]")
    assert_same_instants(DateTimeArray.from_datetime64(values), [instant_named(v) for v in values])


# The first and the last instants whose year fits the signed 32-bit field, in the units that
# reach them, with the values just beyond refused by position.
FAR = {
    "Y": ["2147483647", "-2147483648"],
    "M": ["2147483647-12", "-2147483648-01"],
    "D": ["2147483647-12-31", "-2147483648-01-01"],
    "s": ["2147483647-12-31T23:59:59", "-2147483648-01-01T00:00:00"],
}
BEYOND = {"Y": ["2147483648"], "M": ["-2147483649-12"], "D": ["2147483648-01-01"],
          "s": ["-2147483649-12-31T23:59:59"]}  # fmt: skip


@pytest.mark.parametrize("unit", FAR)
def test_datetime64_reaches_the_far_years_of_an_instant_and_refuses_those_beyond(unit):
    values = np.array(FAR[unit], f"M8[{unit}]")
    assert_same_instants(DateTimeArray.from_datetime64(values), [instant_named(v) for v in values])
    beyond = np.array(FAR[unit] + BEYOND[unit], f"M8[{unit}]")
    with pytest.raises(ValueError, match="from_datetime64: element 2 lies outside the years"):
        DateTimeArray.from_datetime64(beyond)


def plain_stamps():
    rng = np.random.default_rng(5)
    first, last = (np.datetime64(d, "ns").view("i8") for d in ("2016-12-31", "2017-01-02"))
    return rng.integers(first, last, 1000).view("M8[ns]")


def pandas_series(stamps):
    pandas = pytest.importorskip("pandas")
    return pandas.Series(stamps)


def pandas_index(stamps):
    pandas = pytest.importorskip("pandas")
    return pandas.DatetimeIndex(stamps)


def read_only(stamps):
    copy = stamps.copy()
    copy.flags.writeable = False
    return copy


# The same stamps in other layouts and containers.
LAYOUTS = {
    "big-endian": lambda s: s.astype(">M8[ns]"),
    "every other": lambda s: np.repeat(s, 2)[::2],
    "negative strides": lambda s: np.ascontiguousarray(s[::-1])[::-1],
    "column of a 2-D array": lambda s: np.stack([s, s], axis=1)[:, 1],
    "read-only": read_only,
    "list of scalars": lambda s: list(s),
    "pandas Series": pandas_series,
    "pandas DatetimeIndex": pandas_index,
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_datetime64_in_any_layout_reads_the_same_instants(layout):
    stamps = plain_stamps()
    assert_same_instants(
        DateTimeArray.from_datetime64(LAYOUTS[layout](stamps)),
        [DateTimeArray.from_datetime64(stamps)[i] for i in range(len(stamps))],
    )


def test_an_exact_grid_from_numpy_arange_and_an_empty_array():
    grid = DateTimeArray.from_datetime64(
        np.arange("2020-03-01T00:00", "2020-03-01T00:01", np.timedelta64(7, "s"), dtype="M8[ns]")
    )
    assert [grid[i].second for i in range(len(grid))] == list(range(0, 60, 7))
    assert all(grid[i].nanosecond == 0 for i in range(len(grid)))
    assert len(DateTimeArray.from_datetime64(np.array([], "M8[us]"))) == 0


def nearest_instant(jd1, jd2):
    """The instant of the exact sum jd1 + jd2, rounded to the nearest nanosecond (ties to
    even, as Python's round of a Fraction does)."""
    nanoseconds = round((Fraction(jd1) + Fraction(jd2) - UNIX_EPOCH_JD) * NANOSECONDS_PER_DAY)
    return instant_of_label(*divmod(nanoseconds, NANOSECONDS_PER_DAY))


def julian_date_pairs():
    rng = np.random.default_rng(29)
    half = 2.0**-17  # a day's 2^-17 is 659179687.5 ns: odd multiples are exact ties
    pairs = [
        (2451545.0, 0.0),
        (2451545.0, half),
        (2451545.0, 3 * half),
        (2451545.0 + 3 * half, 1e-300),
        (2451545.0 + 3 * half, -1e-300),
        (2451545.5, -1e-16),  # rounds up to the next midnight
        (2299159.5, 0.25),  # before the Gregorian reform
        (0.0, 5e-324),
        (2.0**70, 2440587.5 - 2.0**70),  # parts that cancel
        (-1e6, 0.123456789),
        (5e10, -0.5),
    ]
    days = rng.integers(-1_000_000, 4_000_000, 300) + 0.5
    pairs += [(d, f) for d, f in zip(days, rng.uniform(-1, 1, 300))]
    pairs += [(d, (2 * k + 1) * half) for d, k in zip(days[:100], rng.integers(0, 2**16, 100))]
    pairs += [(f, d) for d, f in zip(days[:50], rng.uniform(0, 1, 50))]
    pairs += [(d + f, f * 1e-9) for d, f in zip(days[:50], rng.uniform(0, 1, 50))]
    return [(float(a), float(b)) for a, b in pairs]


def test_julian_dates_give_the_exact_sum_to_the_nearest_nanosecond():
    pairs = julian_date_pairs()
    jd1, jd2 = (np.array(column) for column in zip(*pairs))
    assert_same_instants(DateTimeArray.from_jd(jd1, jd2), [nearest_instant(*p) for p in pairs])


@pytest.mark.parametrize(
    ("jd1", "jd2", "expected"),
    [
        (2451545.0, 2.0**-17, (2000, 1, 1, 12, 0, 0, 659179688)),  # a tie, to even
        (2451545.0, 3 * 2.0**-17, (2000, 1, 1, 12, 0, 1, 977539062)),  # a tie, to even
        (2451544.5, 0.0, (2000, 1, 1, 0, 0, 0, 0)),
        # Before 1582-10-15 the fields stay those of the proleptic Gregorian calendar.
        (2299159.5, 0.0, (1582, 10, 14, 0, 0, 0, 0)),
        (0.0, 0.0, (-4713, 11, 24, 12, 0, 0, 0)),
    ],
)
def test_julian_date_examples(jd1, jd2, expected):
    t = DateTimeArray.from_jd(jd1, jd2)[0]
    assert tuple(getattr(t, f) for f in CALENDAR_FIELDS) == expected


def test_julian_dates_of_instants_before_1582_come_back_as_their_fields():
    t = DateTime(1000, 3, 1, 6)
    assert str(DateTimeArray.from_jd(t.jd_utc)[0]) == "1000-3-1 6:0:0.0"
    assert str(jd_to_datetime(t.jd_utc)) == "1000-2-24 6:0:0.0"  # the Julian calendar's date


@pytest.mark.parametrize(
    ("jd1", "jd2", "length"),
    [
        (2451545.0, 0.5, 1),
        ([2451545.0, 2451546.0], 0.5, 2),
        (2451545, np.array([0.5, 0.25, 0.125], dtype=np.float32), 3),
        ([2451545.0], [0.0, 0.5], 2),
        (np.array([2451545], dtype=">i4"), np.array([True, False]), 2),
        ([], 0.5, 0),
        ([2451545.0], [], 0),
    ],
)
def test_julian_date_parts_broadcast_together(jd1, jd2, length):
    a, b = np.broadcast_arrays(np.asarray(jd1, dtype=float), np.asarray(jd2, dtype=float))
    a, b = np.atleast_1d(a), np.atleast_1d(b)
    assert len(a) == length
    assert_same_instants(
        DateTimeArray.from_jd(jd1, jd2), [nearest_instant(x, y) for x, y in zip(a, b)]
    )


def test_fields_give_the_instants_built_alone_with_carries():
    rng = np.random.default_rng(31)
    n = 500
    columns = [
        rng.integers(-3000, 5000, n),
        rng.integers(-9, 15, n),
        rng.integers(-40, 70, n),
        rng.integers(-30, 50, n),
        rng.integers(-100, 130, n),
        rng.integers(-100, 130, n),
        rng.integers(-(2**31), 2**31, n),
    ]
    columns[5][:3] = [60, 60, 61]
    expected = [DateTime(*map(int, fields)) for fields in zip(*columns)]
    assert_same_instants(DateTimeArray.from_fields(*columns), expected)


@pytest.mark.parametrize(
    "fields",
    [
        (2016, 12, 31, 23, 59, [58, 59, 60, 61]),
        ([2020], np.array([1, 2], dtype=np.int8), np.uint16(29)),
        (np.array([2000, 2001], dtype=">i8"), 2, np.array([True, False])),
        (np.arange(2000, 2010)[::3], 7, 4, 12),
        (2024, 2, 29),
    ],
)
def test_fields_broadcast_together_in_any_integer_dtype(fields):
    arrays = np.broadcast_arrays(*(np.atleast_1d(np.asarray(f)) for f in fields))
    expected = [DateTime(*map(int, row)) for row in zip(*arrays)]
    assert_same_instants(DateTimeArray.from_fields(*fields), expected)


def test_fields_by_keyword():
    arr = DateTimeArray.from_fields(year=[2020, 2021], month=1, day=1, nanosecond=5)
    assert str(arr[1]) == "2021-1-1 0:0:0.5"


class Instants(DateTimeArray):
    pass


@pytest.mark.parametrize(
    "build",
    [
        lambda cls: cls.from_datetime64(np.array(["2020-01-01"], "M8[D]")),
        lambda cls: cls.from_jd(2451545.0),
        lambda cls: cls.from_fields(2020, 1, 1),
    ],
)
def test_builders_called_through_a_subclass_return_a_date_time_array(build):
    assert type(build(Instants)) is DateTimeArray
