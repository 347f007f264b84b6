"""Durations (TimeDelta), unit functions, total_seconds and calendar arithmetic on instants."""

import math
from datetime import date

import pytest
from hypothesis import given
from hypothesis import strategies as st
from strategies import calendar_fields
from tempyx_names import (
    CALENDAR_FIELDS,
    DATETIME_FLOAT_FIELDS,
    DURATION_FIELDS,
    INT32_MAX,
    INT32_MIN,
)

from tempyx import (
    DateTime,
    TimeDelta,
    days,
    hours,
    minutes,
    months,
    nanoseconds,
    seconds,
    years,
)


def calendar(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


def components(d):
    return tuple(getattr(d, name) for name in DURATION_FIELDS)


def derived(t):
    return tuple(getattr(t, name) for name in DATETIME_FLOAT_FIELDS)


def jd_of_date(y, m, d):
    """Julian date of 0h UTC on a proleptic Gregorian date, from Python's day ordinal."""
    return date(y, m, d).toordinal() + 1721424.5


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def jd_from_fields(year, month, day, hour=0, minute=0, second=0, nanosecond=0):
    """The UTC Julian date formula applied to raw calendar fields, month not brought into range."""
    if month < 3:
        m, y = month + 12, year - 1
    else:
        m, y = month, year
    b = trunc_div(y, 400) - trunc_div(y, 100)
    day_part = day + (b + math.floor(30.6001 * (m + 1)) + math.floor(365.25 * y) + 1720996.5)
    fraction = (((nanosecond / 1e9 + second) / 60 + minute) / 60 + hour) / 24
    return fraction + day_part


# --- TimeDelta construction -------------------------------------------------


def test_timedelta_defaults_to_seven_zeros():
    d = TimeDelta()
    assert components(d) == (0,) * 7
    assert d.total_seconds() == 0.0


@pytest.mark.parametrize(
    ("args", "kwargs", "expected"),
    [
        ((1, 2, 3, 4, 5, 6, 7), {}, (1, 2, 3, 4, 5, 6, 7)),
        ((), dict(zip(DURATION_FIELDS, (1, 2, 3, 4, 5, 6, 7))), (1, 2, 3, 4, 5, 6, 7)),
        ((1, 2), {}, (1, 2, 0, 0, 0, 0, 0)),
        ((), {"days": 3, "nanoseconds": -9}, (0, 0, 3, 0, 0, 0, -9)),
        ((1,), {"seconds": 90}, (1, 0, 0, 0, 0, 90, 0)),
        ((INT32_MIN, INT32_MAX), {}, (INT32_MIN, INT32_MAX, 0, 0, 0, 0, 0)),
    ],
)
def test_timedelta_takes_components_by_position_or_keyword(args, kwargs, expected):
    assert components(TimeDelta(*args, **kwargs)) == expected


def test_timedelta_fields_are_writable_and_not_normalised():
    d = TimeDelta()
    d.seconds = 90
    d.nanoseconds = 1_500_000_000
    d.hours = -3
    assert components(d) == (0, 0, 0, -3, 0, 90, 1_500_000_000)


@pytest.mark.parametrize(
    ("function", "position"),
    [(years, 0), (months, 1), (days, 2), (hours, 3), (minutes, 4), (seconds, 5), (nanoseconds, 6)],
)
@pytest.mark.parametrize("count", [1, -3, 36, 90, 1_500_000_000, INT32_MIN, INT32_MAX])
def test_unit_function_fills_only_its_own_component_unscaled(function, position, count):
    expected = [0] * 7
    expected[position] = count
    assert components(function(count)) == tuple(expected)


@pytest.mark.parametrize(
    "call",
    [
        lambda: TimeDelta(1.0),
        lambda: TimeDelta(days=2.5),
        lambda: TimeDelta(hours="1"),
        lambda: TimeDelta(seconds=None),
        lambda: TimeDelta(INT32_MAX + 1),
        lambda: TimeDelta(minutes=INT32_MIN - 1),
        lambda: years(1.0),
        lambda: nanoseconds(0.5),
        lambda: days(INT32_MAX + 1),
        lambda: hours(INT32_MIN - 1),
        lambda: seconds("90"),
        lambda: minutes(count=1),
    ],
)
def test_duration_arguments_must_be_int32(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize("value", [1.5, 2.0, INT32_MAX + 1, None])
def test_duration_field_assignment_must_be_int32(value):
    d = TimeDelta()
    with pytest.raises(TypeError):
        d.days = value
    assert d.days == 0


# --- total_seconds ----------------------------------------------------------


@pytest.mark.parametrize(
    ("delta", "expected"),
    [
        (TimeDelta(), 0.0),
        (years(1), 31557600.0),
        (months(1), 2678400.0),
        (days(1), 86400.0),
        (hours(1), 3600.0),
        (minutes(1), 60.0),
        (seconds(90), 90.0),
        (hours(-3), -10800.0),
        (nanoseconds(1_500_000_000), 1.5),
        (nanoseconds(7), 7e-9),
        (years(-4), -126230400.0),
        (TimeDelta(1, 2, 3, 4, 5, 6, 7), 37188306.00000001),
    ],
)
def test_total_seconds_uses_nominal_unit_lengths(delta, expected):
    assert delta.total_seconds() == expected


def test_total_seconds_keeps_the_components():
    d = nanoseconds(1_500_000_000)
    d.total_seconds()
    assert components(d) == (0, 0, 0, 0, 0, 0, 1_500_000_000)


@pytest.mark.parametrize(
    "parts",
    [
        # Largest counts whose 32-bit products fit, and their negatives.
        (0, 801, 0, 0, 0, 0, 0),
        (0, 0, 24855, 0, 0, 0, 0),
        (0, 0, 0, 596523, 0, 0, 0),
        (0, 0, 0, 0, 35791394, 0, 0),
        (0, -801, -24855, -596523, -35791394, 0, 0),
        # One past those bounds, and the int32 extremes.
        (0, 802, 0, 0, 0, 0, 0),
        (0, 0, 24856, 0, 0, 0, 0),
        (0, 0, 0, -596524, 0, 0, 0),
        (0, 0, 0, 0, -35791395, 0, 0),
        (0, INT32_MAX, 0, 0, 0, 0, 0),
        (0, INT32_MIN, 0, 0, 0, 0, 0),
        (0, 0, INT32_MAX, 0, 0, 0, 0),
        (0, 0, 0, INT32_MIN, 0, 0, 0),
        (0, 0, 0, 0, INT32_MAX, 0, 0),
        (0, 0, 0, 0, 0, INT32_MIN, 0),
        (0, 1000, 30000, 700000, 40000000, 0, 0),
    ],
)
def test_total_seconds_is_exact_for_every_int32_count(parts):
    # Whole-second sums below 2**53 are exact doubles whatever the order of addition.
    _, mo, d, h, mi, s, _ = parts
    exact = mo * 2678400 + d * 86400 + h * 3600 + mi * 60 + s
    assert TimeDelta(*parts).total_seconds() == float(exact)


def test_total_seconds_of_extreme_years():
    assert years(INT32_MAX).total_seconds() == INT32_MAX * 365.25 * 24 * 60 * 60
    assert years(INT32_MIN).total_seconds() == float(INT32_MIN * 31557600)


# --- instant plus or minus a duration ---------------------------------------


@pytest.mark.parametrize(
    ("start", "op", "delta", "fields", "same_instant"),
    [
        ((2024, 1, 1, 23, 59, 59), "+", seconds(1), (2024, 1, 2, 0, 0, 0, 0), (2024, 1, 2)),
        (
            (2024, 1, 1, 0, 0, 0, 999_999_999),
            "+",
            nanoseconds(1),
            (2024, 1, 1, 0, 0, 1, 0),
            (2024, 1, 1, 0, 0, 1),
        ),
        ((2024, 1, 31, 23), "+", hours(1), (2024, 1, 32, 0, 0, 0, 0), (2024, 2, 1)),
        ((2024, 1, 31), "+", months(1), (2024, 2, 31, 0, 0, 0, 0), (2024, 3, 2)),
        ((2023, 12, 15), "+", months(1), (2023, 13, 15, 0, 0, 0, 0), (2024, 1, 15)),
        ((2024, 1, 15), "-", months(1), (2024, 0, 15, 0, 0, 0, 0), (2023, 12, 15)),
        ((2024, 1, 5), "-", months(2), (2024, -1, 5, 0, 0, 0, 0), (2023, 11, 5)),
        ((2024, 1, 1), "-", days(1), (2024, 1, 0, 0, 0, 0, 0), (2023, 12, 31)),
        (
            (2024, 1, 1),
            "-",
            seconds(1),
            (2024, 1, 1, 0, 0, -1, 0),
            (2023, 12, 31, 23, 59, 59),
        ),
        ((2024, 2, 29), "+", years(1), (2025, 2, 29, 0, 0, 0, 0), (2025, 3, 1)),
        (
            (2024, 3, 9, 7, 5, 3, 120_000_000),
            "+",
            TimeDelta(1, 2, 3, 4, 5, 6, 7),
            (2025, 5, 12, 11, 10, 9, 120_000_007),
            (2025, 5, 12, 11, 10, 9, 120_000_007),
        ),
        (
            (2024, 3, 9, 7, 5, 3, 120_000_000),
            "-",
            TimeDelta(1, 2, 3, 4, 5, 2, 7),
            (2023, 1, 6, 3, 0, 1, 119_999_993),
            (2023, 1, 6, 3, 0, 1, 119_999_993),
        ),
    ],
)
def test_shift_keeps_raw_fields_and_names_the_in_range_instant(
    start, op, delta, fields, same_instant
):
    t = DateTime(*start)
    result = t + delta if op == "+" else t - delta
    assert type(result) is DateTime
    assert calendar(result) == fields
    reference = DateTime(*same_instant)
    assert result.jd_utc == reference.jd_utc
    assert derived(result) == derived(reference)
    assert calendar(t) == calendar(DateTime(*start))


@pytest.mark.parametrize(
    ("start", "delta", "jd"),
    [
        ((2023, 12, 15), months(1), 2460324.5),
        ((2024, 1, 31, 23), hours(1), jd_of_date(2024, 2, 1)),
        ((2024, 1, 31), months(1), jd_of_date(2024, 3, 2)),
        ((2020, 5, 17), days(100), jd_of_date(2020, 8, 25)),
    ],
)
def test_shift_julian_date_matches_calendar(start, delta, jd):
    assert (DateTime(*start) + delta).jd_utc == jd


@pytest.mark.parametrize(
    ("start", "delta", "fields"),
    [
        ((2024, 3, 1), months(12), (2024, 15, 1)),
        ((2024, 3, 1), months(21), (2024, 24, 1)),
        ((2024, 1, 1), months(-10), (2024, -9, 1)),
        ((2024, 1, 1), months(-11), (2024, -10, 1)),
        ((2024, 1, 1), months(-22), (2024, -21, 1)),
        ((2024, 6, 10), months(100), (2024, 106, 10)),
    ],
)
def test_month_outside_minus9_to_14_enters_the_julian_date_formula_unchanged(start, delta, fields):
    result = DateTime(*start) + delta
    assert calendar(result) == fields + (0, 0, 0, 0)
    assert result.jd_utc == jd_from_fields(*fields)


def test_march_plus_twelve_months_lands_two_days_after_march_of_next_year():
    result = DateTime(2024, 3, 1) + months(12)
    assert result.month == 15
    assert result.jd_utc == jd_of_date(2025, 3, 1) + 2
    assert result.jd_utc == DateTime(2025, 3, 3).jd_utc


def test_derived_fields_of_a_result_are_computed_afresh():
    t = DateTime(2020, 5, 17, 6, 30)
    for name in DATETIME_FLOAT_FIELDS:
        setattr(t, name, 0.0)
    assert derived(t + TimeDelta()) == derived(DateTime(2020, 5, 17, 6, 30))
    assert derived(t - days(1)) == derived(DateTime(2020, 5, 16, 6, 30))


def test_overwritten_calendar_field_is_picked_up_by_arithmetic():
    t = DateTime(2024, 1, 1)
    t.year = 2030
    result = t + days(1)
    assert calendar(result) == (2030, 1, 2, 0, 0, 0, 0)
    assert result.jd_utc == DateTime(2030, 1, 2).jd_utc


def test_augmented_assignment_rebinds_to_a_new_instant():
    a = DateTime(2024, 1, 31)
    original = a
    a += days(1)
    assert a is not original
    assert calendar(a) == (2024, 1, 32, 0, 0, 0, 0)
    assert calendar(original) == (2024, 1, 31, 0, 0, 0, 0)
    a -= hours(1)
    assert calendar(a) == (2024, 1, 32, -1, 0, 0, 0)


# --- difference of two instants ---------------------------------------------


def test_difference_is_field_by_field_not_elapsed_time():
    d = DateTime(2024, 3, 1) - DateTime(2024, 2, 28, 12)
    assert type(d) is TimeDelta
    assert components(d) == (0, 1, -27, -12, 0, 0, 0)
    assert d.total_seconds() == 302400.0


def test_difference_uses_the_stored_fields_after_carry():
    d = DateTime(2024, 1, 1, 23, 59, 60) - DateTime(2023, 12, 31, 0, 0, 0, 5)
    assert components(d) == (1, -11, -29, 0, 0, 0, -5)


def test_instant_minus_itself_is_zero():
    t = DateTime(2010, 6, 15, 6, 30, 0, 13411)
    assert components(t - t) == (0,) * 7


in_range_fields = calendar_fields(st.integers(-4000, 4000))


@given(in_range_fields, in_range_fields)
def test_adding_the_difference_restores_the_instant(a_fields, b_fields):
    a, b = DateTime(*a_fields), DateTime(*b_fields)
    d = a - b
    assert components(d) == tuple(x - y for x, y in zip(a_fields, b_fields))
    restored = b + d
    assert calendar(restored) == a_fields
    assert restored.jd_utc == a.jd_utc
    assert calendar(a - d) == b_fields


# --- refusals -----------------------------------------------------------------


def test_add_refuses_a_non_duration_listing_its_one_overload():
    t = DateTime(2024, 1, 1)
    with pytest.raises(TypeError) as excinfo:
        t + 5
    text = str(excinfo.value)
    assert "__add__" in text
    assert "1. (self: tempyx.DateTime, arg0: TimeDelta) -> tempyx.DateTime" in text
    assert "2. " not in text
    assert "Invoked with" in text


def test_sub_refuses_a_float_listing_both_overloads():
    t = DateTime(2024, 1, 1)
    with pytest.raises(TypeError) as excinfo:
        t - 1.5
    text = str(excinfo.value)
    assert "__sub__" in text
    first = text.index("1. (self: tempyx.DateTime, arg0: tempyx.DateTime) -> TimeDelta")
    second = text.index("2. (self: tempyx.DateTime, arg0: TimeDelta) -> tempyx.DateTime")
    assert first < second
    assert "3. " not in text


@pytest.mark.parametrize(
    "call",
    [
        lambda t, d: t + None,
        lambda t, d: t - None,
        lambda t, d: t + t,
        lambda t, d: t + "1",
        lambda t, d: d + t,
        lambda t, d: 5 + t,
        lambda t, d: d - t,
        lambda t, d: d + d,
        lambda t, d: d - d,
        lambda t, d: -d,
        lambda t, d: t < t + d,
    ],
)
def test_operations_that_do_not_exist_raise_type_error(call):
    with pytest.raises(TypeError):
        call(DateTime(2024, 1, 1), days(1))


# --- int32 overflow of a field sum or difference ----------------------------


@pytest.mark.parametrize(
    ("start", "op", "delta", "field"),
    [
        ((INT32_MAX, 1, 1), "+", years(1), "year"),
        ((INT32_MIN, 1, 1), "-", years(1), "year"),
        ((2024, INT32_MAX, 1), "+", months(1), "month"),
        ((2024, 1, 1), "+", days(INT32_MAX), "day"),
        ((2024, 1, 1, 5), "-", hours(INT32_MIN), "hour"),
        ((2024, 1, 1, 0, -5), "-", minutes(INT32_MAX), "minute"),
        ((2024, 1, 1, 0, 0, 1), "+", seconds(INT32_MAX), "second"),
        ((2024, 1, 1, 0, 0, 0, 1), "+", nanoseconds(INT32_MAX), "nanosecond"),
        # The sums fit, but carrying the hour into the day leaves the range.
        ((2024, 1, INT32_MAX, 23), "+", hours(1), "day"),
    ],
)
def test_shift_outside_int32_raises_overflow_error_naming_the_field(start, op, delta, field):
    t = DateTime(*start)
    before = calendar(t)
    with pytest.raises(OverflowError, match=field):
        _ = t + delta if op == "+" else t - delta
    assert calendar(t) == before


@pytest.mark.parametrize(
    ("left", "right", "field"),
    [
        ((2024, 1, 1), (INT32_MIN, 1, 1), "year"),
        ((2024, INT32_MIN, 1), (2024, 1, 1), "month"),
        ((2024, 1, 1, 0, 0, 0, INT32_MIN), (2024, 1, 1, 0, 0, 0, 1), "nanosecond"),
    ],
)
def test_difference_outside_int32_raises_overflow_error_naming_the_field(left, right, field):
    with pytest.raises(OverflowError, match=field):
        DateTime(*left) - DateTime(*right)
