"""Instants from a Julian date, and evenly spaced instant sequences (linspace, arange)."""

import math
from datetime import date, timedelta

import pytest
from hypothesis import given
from hypothesis import strategies as st
from tempyx_names import CALENDAR_FIELDS, INT32_MIN

import tempyx
from tempyx import (
    DateTime,
    DateTimeArray,
    TimeDelta,
    arange,
    days,
    hours,
    jd_to_datetime,
    linspace,
    minutes,
    months,
    nanoseconds,
    years,
)

JD_OF_ORDINAL_ZERO = 1721424.5  # Julian date of 0h UTC on the day before 0001-01-01


def calendar(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


def calendars(arr):
    assert type(arr) is DateTimeArray
    return [calendar(arr[i]) for i in range(len(arr))]


def midnight(d):
    return (d.year, d.month, d.day, 0, 0, 0, 0)


# --- jd_to_datetime -------------------------------------------------------------


@pytest.mark.parametrize(
    ("jd", "fields"),
    [
        (2451545.0, (2000, 1, 1, 12, 0, 0, 0)),
        (2451545, (2000, 1, 1, 12, 0, 0, 0)),
        (2451544.5, (2000, 1, 1, 0, 0, 0, 0)),
        (0.0, (-4712, 1, 1, 12, 0, 0, 0)),
        (2299160.5, (1582, 10, 15, 0, 0, 0, 0)),
        (2299159.5, (1582, 10, 4, 0, 0, 0, 0)),
        (2299149.5, (1582, 9, 24, 0, 0, 0, 0)),
        (2460324.5, (2024, 1, 15, 0, 0, 0, 0)),
        # 2010-06-15 06:30:00 as a double Julian date; seconds are truncated, not rounded.
        (2455362.7708333335, (2010, 6, 15, 6, 30, 0, 13411)),
    ],
)
def test_jd_to_datetime(jd, fields):
    t = jd_to_datetime(jd)
    assert type(t) is DateTime
    assert calendar(t) == fields


def test_julian_calendar_date_does_not_convert_back_to_the_same_julian_date():
    # Dates before 1582-10-15 come out in the Julian calendar; instants read them as Gregorian.
    assert DateTime(1582, 10, 4).jd_utc == 2299149.5


@given(
    st.integers(date(1582, 10, 15).toordinal(), date(9999, 12, 31).toordinal()),
    st.integers(0, 3),
)
def test_jd_to_datetime_matches_the_gregorian_calendar(ordinal, quarter):
    jd = ordinal + JD_OF_ORDINAL_ZERO + quarter / 4
    d = date.fromordinal(ordinal)
    t = jd_to_datetime(jd)
    assert calendar(t) == (d.year, d.month, d.day, 6 * quarter, 0, 0, 0)
    assert t.jd_utc == jd


@pytest.mark.parametrize("jd", [math.nan, math.inf, -math.inf])
def test_jd_to_datetime_refuses_a_non_finite_julian_date(jd):
    with pytest.raises(ValueError, match="finite"):
        jd_to_datetime(jd)


@pytest.mark.parametrize("jd", [2**31 - 0.5, -(2**31) - 1.0, 1e12, -1e12, 1e300])
def test_jd_to_datetime_refuses_a_day_number_outside_int32(jd):
    with pytest.raises(ValueError, match="32-bit"):
        jd_to_datetime(jd)


def test_jd_to_datetime_accepts_the_extreme_int32_day_numbers():
    last = jd_to_datetime(2**31 - 1.0)
    assert last.hour == 12
    assert last.jd_utc == 2**31 - 1.0
    assert jd_to_datetime(-(2**31) - 0.5).hour == 0


@pytest.mark.parametrize("arg", [None, "2451545.0"])
def test_jd_to_datetime_refuses_non_numbers(arg):
    with pytest.raises(TypeError):
        jd_to_datetime(arg)


# --- linspace -----------------------------------------------------------------


def test_linspace_includes_both_bounds():
    arr = linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 3)
    assert calendars(arr) == [
        (2020, 1, 1, 0, 0, 0, 0),
        (2020, 1, 1, 12, 0, 0, 0),
        (2020, 1, 2, 0, 0, 0, 0),
    ]


def test_linspace_runs_backwards_when_the_second_bound_is_earlier():
    arr = linspace(DateTime(2020, 1, 2), DateTime(2020, 1, 1), 3)
    assert calendars(arr) == [
        (2020, 1, 2, 0, 0, 0, 0),
        (2020, 1, 1, 12, 0, 0, 0),
        (2020, 1, 1, 0, 0, 0, 0),
    ]


def test_hourly_linspace_truncates_to_the_julian_date_resolution():
    arr = linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 25)
    assert len(arr) == 25
    assert calendar(arr[0]) == (2020, 1, 1, 0, 0, 0, 0)
    assert calendar(arr[1]) == (2020, 1, 1, 0, 59, 59, 999986588)
    assert calendar(arr[2]) == (2020, 1, 1, 2, 0, 0, 13411)
    assert calendar(arr[24]) == (2020, 1, 2, 0, 0, 0, 0)


def test_linspace_reads_only_the_julian_dates_of_its_bounds():
    start, end = DateTime(1990, 1, 1), DateTime(1990, 6, 1)
    start.jd_utc = DateTime(2020, 1, 1).jd_utc
    end.jd_utc = DateTime(2020, 1, 2).jd_utc
    assert calendars(linspace(start, end, 2)) == [
        (2020, 1, 1, 0, 0, 0, 0),
        (2020, 1, 2, 0, 0, 0, 0),
    ]


def test_linspace_of_zero_instants_is_empty():
    arr = linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 0)
    assert len(arr) == 0


@pytest.mark.parametrize("n", [-1, -2, INT32_MIN])
def test_linspace_refuses_a_negative_count(n):
    with pytest.raises(ValueError, match="must not be negative|must point from dt1 towards dt2"):
        linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), n)


@pytest.mark.parametrize(
    ("start", "end", "fields"),
    [
        ((2020, 1, 1), (2020, 1, 2), (2020, 1, 1, 0, 0, 0, 0)),
        ((2020, 1, 1, 12), (2020, 1, 1, 12), (2020, 1, 1, 12, 0, 0, 0)),
        ((2010, 6, 15, 6, 30), (1990, 1, 1), (2010, 6, 15, 6, 30, 0, 13411)),
    ],
)
def test_linspace_of_one_instant_gives_the_first_bound(start, end, fields):
    arr = linspace(DateTime(*start), DateTime(*end), 1)
    assert calendars(arr) == [fields]


# --- arange -------------------------------------------------------------------


@pytest.mark.parametrize(
    ("start", "end", "step", "expected"),
    [
        (
            (2020, 1, 1),
            (2020, 1, 2),
            hours(7),
            [
                (2020, 1, 1, 0, 0, 0, 0),
                (2020, 1, 1, 6, 59, 59, 999986588),
                (2020, 1, 1, 14, 0, 0, 13411),
            ],
        ),
        (
            (2020, 1, 2),
            (2020, 1, 1),
            hours(-7),
            [
                (2020, 1, 2, 0, 0, 0, 0),
                (2020, 1, 1, 17, 0, 0, 13411),
                (2020, 1, 1, 9, 59, 59, 999986588),
            ],
        ),
        (
            (2000, 1, 1),
            (2004, 1, 1),
            years(1),
            [
                (2000, 1, 1, 0, 0, 0, 0),
                (2000, 12, 31, 6, 0, 0, 0),
                (2001, 12, 31, 12, 0, 0, 0),
                (2002, 12, 31, 18, 0, 0, 0),
            ],
        ),
        ((2020, 1, 1), (2020, 1, 2), days(1), [(2020, 1, 1, 0, 0, 0, 0)]),
        ((2020, 1, 1), (2020, 1, 1, 23), days(1), []),
        ((2020, 1, 1), (2020, 1, 1), days(1), []),
        ((2020, 1, 1), (2020, 1, 1), days(-1), []),
    ],
)
def test_arange_steps_and_drops_the_last_partial_step(start, end, step, expected):
    assert calendars(arange(DateTime(*start), DateTime(*end), step)) == expected


def test_hourly_arange_stops_before_the_upper_bound():
    arr = arange(DateTime(2020, 1, 1), DateTime(2020, 1, 2), hours(1))
    assert len(arr) == 24
    assert calendar(arr[23]) == (2020, 1, 1, 23, 0, 0, 13411)


def test_monthly_arange_steps_31_days():
    arr = arange(DateTime(2020, 1, 1), DateTime(2021, 1, 1), months(1))
    expected = [midnight(date(2020, 1, 1) + timedelta(days=31 * i)) for i in range(11)]
    assert calendars(arr) == expected
    assert [f[1:3] for f in expected] == [
        (1, 1), (2, 1), (3, 3), (4, 3), (5, 4), (6, 4), (7, 5), (8, 5), (9, 5), (10, 6), (11, 6),
    ]  # fmt: skip


@pytest.mark.parametrize(
    ("step", "step_days"),
    [
        (days(30000), 30000),
        (days(-30000), -30000),
        (months(900), 27900),
        (hours(600000), 25000),
        (minutes(36000000), 25000),
        (minutes(-36000000), -25000),
        # The largest counts whose 32-bit products still fit.
        (months(801), 24831),
        (days(24855), 24855),
    ],
)
def test_arange_step_is_exact_beyond_the_32_bit_products(step, step_days):
    low, high = date(1800, 1, 1), date(2200, 1, 1)
    first, last = (low, high) if step_days > 0 else (high, low)
    count = abs((high - low).days) // abs(step_days)
    expected = [midnight(first + timedelta(days=i * step_days)) for i in range(count)]
    arr = arange(
        DateTime(first.year, first.month, first.day),
        DateTime(last.year, last.month, last.day),
        step,
    )
    assert calendars(arr) == expected


def test_arange_reads_only_the_julian_dates_of_its_bounds():
    start, end = DateTime(1990, 1, 1), DateTime(1990, 6, 1)
    start.jd_utc = DateTime(2020, 1, 1).jd_utc
    end.jd_utc = DateTime(2020, 1, 3).jd_utc
    assert calendars(arange(start, end, days(1))) == [
        (2020, 1, 1, 0, 0, 0, 0),
        (2020, 1, 2, 0, 0, 0, 0),
    ]


@pytest.mark.parametrize(
    ("start", "end", "step"),
    [
        ((2020, 1, 1), (2020, 1, 2), hours(-7)),
        ((2020, 1, 2), (2020, 1, 1), hours(7)),
    ],
)
def test_arange_refuses_a_step_pointing_away_from_the_end(start, end, step):
    with pytest.raises(ValueError, match="must not be negative|must point from dt1 towards dt2"):
        arange(DateTime(*start), DateTime(*end), step)


@pytest.mark.parametrize(
    ("start", "end", "step"),
    [
        ((2020, 1, 1), (2020, 1, 2), TimeDelta()),
        ((2020, 1, 1), (2020, 1, 1), TimeDelta()),
        # Steps that cancel out to zero seconds.
        ((2020, 1, 1), (2020, 1, 2), TimeDelta(days=1, hours=-24)),
        # Counts outside the 32-bit range.
        ((2020, 1, 1), (2020, 1, 2), nanoseconds(1)),
        ((2020, 1, 2), (2020, 1, 1), nanoseconds(-1)),
        ((2020, 1, 2), (2020, 1, 1), nanoseconds(1)),
    ],
)
def test_arange_refuses_a_count_that_is_not_a_32_bit_integer(start, end, step):
    with pytest.raises(ValueError):
        arange(DateTime(*start), DateTime(*end), step)


# --- docstrings -----------------------------------------------------------------

INDENT = " " * 8


def sequence_doc(summary, lines):
    return (
        "\n" + INDENT + summary + "\n" + "\n" + "".join(INDENT + s + "\n" for s in lines) + INDENT
    )


LINSPACE_DOC = sequence_doc(
    "Generate n evenly spaced DateTime objects between two specified DateTime points",
    [
        ":param dt1: The first DateTime",
        ":param dt2: The second DateTime",
        ":param n: The number of DateTime objects to generate",
        ":return: A vector of DateTime objects",
    ],
)
ARANGE_DOC = sequence_doc(
    "Generate DateTime objects between two specified DateTime points with a specified step size.",
    [
        ":param dt1: The first DateTime",
        ":param dt2: The second DateTime",
        ":param step: The step size",
        ":return: A vector of DateTime objects",
    ],
)


def test_sequence_docstring_lengths():
    assert len(LINSPACE_DOC) == 284
    assert len(ARANGE_DOC) == 270


@pytest.mark.parametrize(
    ("function", "signature", "doc"),
    [
        (
            tempyx.linspace,
            "linspace(arg0: DateTime, arg1: DateTime, arg2: int) -> DateTimeArray",
            LINSPACE_DOC,
        ),
        (
            tempyx.arange,
            "arange(arg0: DateTime, arg1: DateTime, arg2: TimeDelta) -> DateTimeArray",
            ARANGE_DOC,
        ),
        (
            tempyx.jd_to_datetime,
            "jd_to_datetime(arg0: float) -> DateTime",
            "Convert a Julian Date to a DateTime object.",
        ),
        (tempyx.now, "now() -> DateTime", "Get the current DateTime."),
    ],
)
def test_module_function_docstring_follows_its_signature(function, signature, doc):
    # pybind11 writes the signature line, an empty line, the docstring and a line break.
    assert function.__doc__ == signature + "\n\n" + doc + "\n"


# --- exact counts ---------------------------------------------------------------

# Steps whose calendar-field sum with a start is the same length as their
# nominal one (no years or months), so that start + n * step lies n whole steps on.
WHOLE_STEPS = [
    TimeDelta(seconds=1),
    TimeDelta(minutes=10),
    TimeDelta(hours=1),
    TimeDelta(hours=7),
    TimeDelta(days=1),
    TimeDelta(nanoseconds=1_000_000),
    TimeDelta(hours=1, seconds=7, nanoseconds=250),
]


def times(step, n):
    return TimeDelta(*(n * getattr(step, name) for name in STEP_FIELDS))


STEP_FIELDS = ("years", "months", "days", "hours", "minutes", "seconds", "nanoseconds")


@given(
    start=st.tuples(
        st.integers(1900, 2100), st.integers(1, 12), st.integers(1, 28), st.integers(0, 23),
        st.integers(0, 59), st.integers(0, 59), st.integers(0, 999_999_999),
    ),
    step=st.sampled_from(WHOLE_STEPS),
    n=st.integers(1, 300),
    backwards=st.booleans(),
)  # fmt: skip
def test_arange_counts_every_whole_step_and_drops_only_a_partial_one(start, step, n, backwards):
    """n whole steps give n instants from any start, one nanosecond more still n,
    one less n - 1; the instants stay at jd_to_datetime(i * step + jd1)."""
    if backwards:
        step = times(step, -1)
    t = DateTime(*start)
    step_days = step.total_seconds() / 86400
    for extra, expected in ((0, n), (1, n), (-1, n - 1)):
        end = t + times(step, n) + nanoseconds(extra if not backwards else -extra)
        arr = arange(t, end, step)
        assert len(arr) == expected
        if expected:
            last = jd_to_datetime((expected - 1) * step_days + t.jd_utc)
            assert calendar(arr[expected - 1]) == calendar(last)
            assert calendar(arr[0]) == calendar(jd_to_datetime(t.jd_utc))


def test_the_issue_example_counts_ten_seconds():
    t = DateTime(2013, 1, 3, 7, 25, 37)
    assert len(arange(t, t + tempyx.seconds(10), tempyx.seconds(1))) == 10


def test_a_step_below_the_julian_date_resolution_repeats_instants():
    """The guide says so: the Julian dates i * step + jd1 of 30 steps of 1 us round
    to jd1 or to the next double, jd2; those before jd2 all give one instant, and
    those at jd2 (dt2 itself) are left out."""
    t = DateTime(2020, 1, 1, 12)
    end = t + nanoseconds(30_000)
    assert end.jd_utc == math.nextafter(t.jd_utc, math.inf)
    arr = arange(t, end, nanoseconds(1000))
    assert 0 < len(arr) < 30
    assert {calendar(arr[i]) for i in range(len(arr))} == {calendar(t)}


@given(
    start=st.floats(2440587.5, 2462502.5),
    span=st.floats(-3e4, 3e4).filter(lambda s: abs(s) > 1e-3),
    n=st.integers(2, 500),
)
def test_linspace_gives_n_instants_from_dt1_to_dt2(start, span, n):
    a, b = jd_to_datetime(start), jd_to_datetime(start + span)
    arr = linspace(a, b, n)
    assert len(arr) == n
    assert calendar(arr[0]) == calendar(jd_to_datetime(a.jd_utc))
    assert arr[n - 1].jd_utc == pytest.approx(b.jd_utc, abs=3 * math.ulp(b.jd_utc))
