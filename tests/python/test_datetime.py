"""The instant record: calendar fields, carries, Julian dates, leap seconds and
Earth-orientation look-up."""

import datetime as pydt
import math

import pytest
from tempyx_names import CALENDAR_FIELDS, DATETIME_FLOAT_FIELDS, INT32_MAX

import tempyx

JD_ORDINAL_OFFSET = 1721424.5  # Julian date of 0h on proleptic Gregorian day ordinal 0
JD_ULP = math.ulp(2.45e6)  # resolution of a Julian date held in one double
MJD_ULP = math.ulp(6.0e4)

# Earth-orientation rows (x and y in arcseconds, UT1 - UTC in seconds).
FIRST_EOP_ROW = (-0.13307, 0.23007, -0.438771)  # MJD 48743, 1992-05-01
LAST_EOP_ROW = (0.22899, 0.22597, 0.010983)  # MJD 60278, 2023-11-30


def jd_of(year, month, day, seconds_of_day=0.0):
    """Julian date (UTC) of a calendar date and a time of day, from Python's calendar."""
    return pydt.date(year, month, day).toordinal() + JD_ORDINAL_OFFSET + seconds_of_day / 86400


def fields(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


def tai_minus_utc(t):
    return tempyx.DateTimeArray([t]).tai_minus_utc()[0]


def ut1_minus_utc(t):
    return tempyx.DateTimeArray([t]).ut1_minus_utc()[0]


def eop(t):
    return (t.px, t.py, ut1_minus_utc(t))


def carried(year, month, day, hour, minute, second, nanosecond):
    """Fields after carrying overflowing clock fields upward, one unit at a time."""
    if nanosecond > 999_999_999:
        units, nanosecond = divmod(nanosecond, 1_000_000_000)
        second += units
    if second > 59:
        units, second = divmod(second, 60)
        minute += units
    if minute > 59:
        units, minute = divmod(minute, 60)
        hour += units
    if hour > 23:
        units, hour = divmod(hour, 24)
        day += units
    return (year, month, day, hour, minute, second, nanosecond)


class TestJ2000:
    """2000-01-01 12:00:00 UTC, between the Earth-orientation rows of 2000-01-01 and -02."""

    @pytest.fixture
    def t(self):
        return tempyx.DateTime(2000, 1, 1, 12)

    def test_utc_dates(self, t):
        assert t.jd_utc == 2451545.0
        assert t.mjd_utc == 51544.5

    def test_offsets_and_polar_motion(self, t):
        assert tai_minus_utc(t) == 32.0
        assert ut1_minus_utc(t) == pytest.approx(0.3550395, abs=1e-12)
        assert t.px == pytest.approx(0.04342, abs=1e-12)
        assert t.py == pytest.approx(0.377755, abs=1e-12)

    def test_other_scales(self, t):
        ut1 = 0.3550395
        assert t.jd_ut1 == pytest.approx(2451545.0 + ut1 / 86400, abs=JD_ULP)
        assert t.jd_tai == pytest.approx(2451545.0 + 32 / 86400, abs=JD_ULP)
        assert t.jd_tt == pytest.approx(2451545.0007428704, abs=JD_ULP)
        assert t.mjd_ut1 == pytest.approx(51544.5 + ut1 / 86400, abs=MJD_ULP)
        assert t.mjd_tai == pytest.approx(51544.5 + 32 / 86400, abs=MJD_ULP)
        assert t.mjd_tt == pytest.approx(51544.5 + 64.184 / 86400, abs=MJD_ULP)

    def test_sidereal_time(self, t):
        assert t.gmst == pytest.approx(4.894987104, abs=1e-9)
        # Equation of the equinoxes from the IAU 1980 nutation at J2000.0 TT and the
        # mean obliquity 23.43929111 degrees; T is 2e-8 here, too little to matter at 1e-9.
        delta_psi, omega = -6.75024126e-5, 2.182439196615671
        equation = (
            delta_psi * math.cos(math.radians(23.43929111))
            + math.radians(0.00264 / 3600) * math.sin(omega)
            + math.radians(0.000063 / 3600) * math.sin(2 * omega)
        )
        assert t.gast - t.gmst == pytest.approx(equation, abs=1e-9)


@pytest.mark.parametrize(
    ("given", "expected"),
    [
        pytest.param(
            (2016, 12, 31, 23, 59, 60, 0), (2016, 12, 32, 0, 0, 0, 0), id="second-60-carries"
        ),
        pytest.param(
            (2010, 6, 15, 23, 59, 59, 2_000_000_000),
            (2010, 6, 16, 0, 0, 1, 0),
            id="nanosecond-double-carry",
        ),
        pytest.param(
            (2010, 1, 31, 23, 59, 59, 1_000_000_000),
            (2010, 1, 32, 0, 0, 0, 0),
            id="day-never-carries-into-month",
        ),
        pytest.param((2010, 1, 32, 0, 0, 0, 0), (2010, 1, 32, 0, 0, 0, 0), id="day-32-kept"),
        pytest.param((2009, 13, 1, 0, 0, 0, 0), (2009, 13, 1, 0, 0, 0, 0), id="month-13-kept"),
        pytest.param((2010, 1, 1, -1, 0, 0, 0), (2010, 1, 1, -1, 0, 0, 0), id="hour-negative"),
        pytest.param(
            (2010, 1, 1, 0, 0, -1, 1_500_000_000),
            (2010, 1, 1, 0, 0, 0, 500_000_000),
            id="carry-into-negative-second",
        ),
        pytest.param(
            (2010, 1, 1, 0, -5, 0, -7), (2010, 1, 1, 0, -5, 0, -7), id="no-borrow-from-negative"
        ),
        pytest.param(
            (2010, 1, 1, 0, 0, INT32_MAX, 0),
            carried(2010, 1, 1, 0, 0, INT32_MAX, 0),
            id="huge-second",
        ),
        pytest.param(
            (2010, 1, 1, 0, 0, 0, INT32_MAX),
            carried(2010, 1, 1, 0, 0, 0, INT32_MAX),
            id="huge-nanosecond",
        ),
        pytest.param(
            (2010, 1, 1, 0, INT32_MAX, 0, 0),
            carried(2010, 1, 1, 0, INT32_MAX, 0, 0),
            id="huge-minute",
        ),
        pytest.param(
            (2010, 1, 1, INT32_MAX, 0, 0, 0),
            carried(2010, 1, 1, INT32_MAX, 0, 0, 0),
            id="huge-hour",
        ),
        pytest.param(
            (2010, 1, 1, 23, 59, INT32_MAX - 2, INT32_MAX),
            carried(2010, 1, 1, 23, 59, INT32_MAX - 2, INT32_MAX),
            id="huge-chain",
        ),
    ],
)
def test_clock_fields_carry_upward_only(given, expected):
    assert fields(tempyx.DateTime(*given)) == expected


@pytest.mark.parametrize(
    ("given", "jd"),
    [
        pytest.param((2016, 12, 31, 23, 59, 60), jd_of(2017, 1, 1), id="second-60"),
        pytest.param(
            (2010, 6, 15, 23, 59, 59, 2_000_000_000), jd_of(2010, 6, 16, 1), id="ns-carry"
        ),
        pytest.param((2010, 1, 32), jd_of(2010, 2, 1), id="day-32"),
        pytest.param((2009, 13, 1), jd_of(2010, 1, 1), id="month-13"),
        pytest.param((2010, 0, 1), jd_of(2009, 12, 1), id="month-0"),
        pytest.param((2010, -9, 1), jd_of(2009, 3, 1), id="month-minus-9"),
        pytest.param((2010, 14, 1), jd_of(2011, 2, 1), id="month-14"),
        pytest.param((2010, 1, 1, -1), jd_of(2009, 12, 31, 23 * 3600), id="hour-minus-1"),
        pytest.param((2010, 3, 0), jd_of(2010, 2, 28), id="day-0"),
        pytest.param((2000, 2, 29, 6), jd_of(2000, 2, 29, 6 * 3600), id="leap-day-2000"),
        pytest.param((1900, 3, 1), jd_of(1900, 3, 1), id="1900-not-leap"),
        pytest.param((1582, 10, 4), jd_of(1582, 10, 4), id="proleptic-gregorian"),
        pytest.param(
            (2010, 1, 1, 0, 0, INT32_MAX),
            jd_of(2010, 1, 1) + INT32_MAX / 86400,
            id="huge-second",
        ),
    ],
)
def test_julian_date_of_the_instant_the_fields_denote(given, jd):
    t = tempyx.DateTime(*given)
    assert t.jd_utc == pytest.approx(jd, abs=JD_ULP)
    assert t.mjd_utc == pytest.approx(jd - 2400000.5, abs=JD_ULP)


def test_day_fraction_resolves_nanoseconds():
    a = tempyx.DateTime(2010, 6, 15, 6, 0, 0)
    b = tempyx.DateTime(2010, 6, 15, 6, 0, 0, 500_000)
    assert (b.jd_utc - a.jd_utc) * 86400 == pytest.approx(5e-4, abs=1e-4)


@pytest.mark.parametrize(
    ("given", "field"),
    [
        pytest.param((2024, 1, INT32_MAX, 24), "day", id="day"),
        pytest.param((2024, 1, INT32_MAX, 23, 59, 59, 1_000_000_000), "day", id="day-via-chain"),
        pytest.param((2024, 1, 1, INT32_MAX, 60), "hour", id="hour"),
        pytest.param((2024, 1, 1, INT32_MAX - 1, INT32_MAX), "hour", id="hour-by-many"),
        pytest.param((2024, 1, 1, 0, INT32_MAX, 60), "minute", id="minute"),
        pytest.param((2024, 1, 1, 0, 0, INT32_MAX, 1_000_000_000), "second", id="second"),
    ],
)
def test_carry_past_int32_raises_overflow_naming_the_field(given, field):
    with pytest.raises(OverflowError, match=rf"\b{field}\b"):
        tempyx.DateTime(*given)


@pytest.mark.parametrize(
    ("given", "offset"),
    [
        pytest.param((2016, 12, 31, 23, 59, 59), 36.0, id="last-second-before-2017"),
        pytest.param((2017, 1, 1), 37.0, id="2017-01-01"),
        pytest.param((2016, 12, 31, 23, 59, 60), 37.0, id="second-60"),
        pytest.param((2016, 12, 31, 12), 36.0, id="leap-day-noon"),
        pytest.param((2030, 6, 1), 37.0, id="after-table"),
        pytest.param((1999, 1, 1), 32.0, id="1999-01-01"),
        pytest.param((1998, 12, 31, 23, 59, 59), 31.0, id="1998-12-31-late"),
        pytest.param((1972, 1, 1), 10.0, id="first-row"),
        pytest.param((1972, 6, 30, 23, 59, 59), 10.0, id="before-second-row"),
        pytest.param((1972, 7, 1), 11.0, id="second-row"),
        # Before the first row the first row's offset stands.
        pytest.param((1971, 12, 31, 23, 59, 59), 10.0, id="before-1972"),
        pytest.param((1960, 1, 1), 10.0, id="1960"),
        pytest.param((1000, 1, 1), 10.0, id="year-1000"),
    ],
)
def test_leap_second_offset(given, offset):
    t = tempyx.DateTime(*given)
    assert tai_minus_utc(t) == offset
    assert t.jd_tai == pytest.approx(t.jd_utc + offset / 86400, abs=JD_ULP)
    assert t.jd_tt == pytest.approx(t.jd_utc + (offset + 32.184) / 86400, abs=JD_ULP)
    assert t.mjd_tt == pytest.approx(t.mjd_utc + (offset + 32.184) / 86400, abs=MJD_ULP)


@pytest.mark.parametrize(
    ("given", "expected"),
    [
        pytest.param((1992, 5, 1), FIRST_EOP_ROW, id="first-row"),
        pytest.param((2000, 1, 1), (0.0433, 0.37787, 0.355478), id="2000-01-01"),
        pytest.param((2000, 1, 2), (0.04354, 0.37764, 0.354601), id="2000-01-02"),
        pytest.param((2016, 12, 31), (0.0814, 0.26309, -0.40776), id="2016-12-31"),
        pytest.param((2017, 1, 1), (0.0805, 0.26315, 0.591282), id="2017-01-01"),
        pytest.param((2023, 11, 30), LAST_EOP_ROW, id="last-row"),
    ],
)
def test_earth_orientation_at_row_dates_is_the_row(given, expected):
    assert eop(tempyx.DateTime(*given)) == expected


@pytest.mark.parametrize(
    ("given", "weight", "rows"),
    [
        pytest.param(
            (2000, 1, 1, 18),
            0.75,
            ((0.0433, 0.37787, 0.355478), (0.04354, 0.37764, 0.354601)),
            id="2000-01-01T18",
        ),
        # On a leap day towards the next row less the 1 s step of UT1 - UTC.
        pytest.param(
            (2016, 12, 31, 12),
            0.5,
            ((0.0814, 0.26309, -0.40776), (0.0805, 0.26315, 0.591282 - 1)),
            id="leap-day-noon",
        ),
    ],
)
def test_earth_orientation_interpolates_between_bracketing_rows(given, weight, rows):
    before, after = rows
    expected = [(1 - weight) * a + weight * b for a, b in zip(before, after, strict=True)]
    assert eop(tempyx.DateTime(*given)) == pytest.approx(expected, abs=1e-12)


def test_ut1_runs_on_through_the_leap_second():
    # Towards the next row less the 1 s step: (-0.40776 + 0.591282 - 1) / 2 at noon.
    assert ut1_minus_utc(tempyx.DateTime(2016, 12, 31, 12)) == pytest.approx(-0.408239, abs=1e-12)
    # From 23:59:59 to 0h: 1 s of labels, 2 s of UT1 (23:59:60 lies between).
    last, first = tempyx.DateTime(2016, 12, 31, 23, 59, 59), tempyx.DateTime(2017, 1, 1)
    labels = (first.mjd_utc - last.mjd_utc) * 86400
    assert labels + ut1_minus_utc(first) - ut1_minus_utc(last) == pytest.approx(2, abs=1e-4)


def test_last_row_is_exact_at_its_own_date():
    t = tempyx.DateTime(2023, 11, 30)
    assert t.mjd_utc == 60278.0
    assert t.px == 0.22899
    assert t.py == 0.22597
    assert ut1_minus_utc(t) == 0.010983


@pytest.mark.parametrize(
    ("given", "expected"),
    [
        # Outside the daily table the nearest end row stands.
        pytest.param((1980, 6, 15, 3), FIRST_EOP_ROW, id="1980"),
        pytest.param((1972, 1, 1), FIRST_EOP_ROW, id="1972"),
        pytest.param((1992, 4, 30, 12), FIRST_EOP_ROW, id="half-day-before-table"),
        pytest.param((1992, 4, 30, 23, 59, 59), FIRST_EOP_ROW, id="second-before-table"),
        pytest.param((2023, 11, 30, 12), LAST_EOP_ROW, id="half-day-after-table"),
        pytest.param((2023, 11, 30, 0, 0, 1), LAST_EOP_ROW, id="second-after-table"),
        pytest.param((2030, 7, 4, 9, 30), LAST_EOP_ROW, id="2030"),
        pytest.param((3000, 1, 1), LAST_EOP_ROW, id="3000"),
        pytest.param((-4000, 1, 1), FIRST_EOP_ROW, id="year-minus-4000"),
    ],
)
def test_earth_orientation_outside_the_table_is_the_nearest_end_row(given, expected):
    t = tempyx.DateTime(*given)
    assert eop(t) == expected
    assert t.jd_ut1 == pytest.approx(t.jd_utc + expected[2] / 86400, abs=JD_ULP)
    assert t.mjd_ut1 == pytest.approx(t.mjd_utc + expected[2] / 86400, abs=MJD_ULP)


def test_gmst_is_negative_before_the_epoch_and_not_wrapped():
    t = tempyx.DateTime(1999, 12, 31)
    assert t.gmst == pytest.approx(-4.5555949, abs=1e-7)
    assert t.gmst + 2 * math.pi == pytest.approx(1.7275904, abs=1e-7)
    assert -2 * math.pi < t.gast < 0


def test_derived_values_depend_on_the_instant_not_on_how_its_fields_are_spelled():
    a = tempyx.DateTime(2010, 1, 32, 6)
    b = tempyx.DateTime(2010, 2, 1, 6)
    for name in ("jd_tt", "jd_ut1", "gmst", "gast", "px", "py"):
        assert getattr(a, name) == getattr(b, name), name
    for method in ("j2000_to_mod", "mod_to_tod", "tod_to_teme", "itrf_to_j2000"):
        assert getattr(a, method)().tolist() == getattr(b, method)().tolist(), method


def test_copy_has_every_field_including_assigned_ones():
    t = tempyx.DateTime(2016, 12, 31, 12, 30, 15, 250)
    t.year = 2030
    t.jd_utc = 1.5
    t.gmst = -0.25
    t.px = 7.0
    copy = tempyx.DateTimeArray([t])[0]
    assert copy is not t
    for name in CALENDAR_FIELDS + DATETIME_FLOAT_FIELDS:
        assert getattr(copy, name) == getattr(t, name), name
    assert tai_minus_utc(copy) == tai_minus_utc(t)
    assert ut1_minus_utc(copy) == ut1_minus_utc(t)
    for method in ("mod_to_tod", "j2000_to_mod", "itrf_to_j2000"):
        assert getattr(copy, method)().tolist() == getattr(t, method)().tolist(), method
    copy.day = 5
    assert t.day == 31
