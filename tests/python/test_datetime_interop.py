"""Python datetime for instants: DateTime.from_datetime and DateTime.to_datetime."""

import datetime
import zoneinfo

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st
from tempyx_names import CALENDAR_FIELDS

import tempyx
from tempyx import DateTime

UTC = datetime.UTC


def fields(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


def zone(**offset):
    return datetime.timezone(datetime.timedelta(**offset))


@pytest.mark.parametrize(
    ("dt", "expected"),
    [
        (datetime.datetime(2020, 5, 17, 6, 30, 15, 250000, tzinfo=UTC), (2020, 5, 17, 6, 30, 15, 250000000)),
        (datetime.datetime(2020, 5, 17, 8, 30, tzinfo=zone(hours=2)), (2020, 5, 17, 6, 30, 0, 0)),
        (datetime.datetime(2020, 1, 1, 0, 15, tzinfo=zone(hours=-5, minutes=-30)), (2020, 1, 1, 5, 45, 0, 0)),
        (datetime.datetime(2020, 3, 1, 0, 30, tzinfo=zone(hours=1)), (2020, 2, 29, 23, 30, 0, 0)),
        # Offsets with seconds and microseconds, either way.
        (datetime.datetime(2020, 1, 1, tzinfo=zone(hours=5, minutes=30, seconds=15, microseconds=7)),
         (2019, 12, 31, 18, 29, 44, 999993000)),
        (datetime.datetime(2020, 1, 1, 23, 59, 59, 999999, tzinfo=zone(microseconds=-1)),
         (2020, 1, 2, 0, 0, 0, 0)),
        (datetime.datetime(2020, 1, 1, tzinfo=zone(hours=23, minutes=59, seconds=59, microseconds=999999)),
         (2019, 12, 31, 0, 0, 0, 1000)),
        # Years 1 and 9999, where datetime's own astimezone overflows.
        (datetime.datetime(1, 1, 1, tzinfo=zone(hours=5)), (0, 12, 31, 19, 0, 0, 0)),
        (datetime.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=zone(hours=-1)),
         (10000, 1, 1, 0, 59, 59, 999999000)),
    ],
)  # fmt: skip
def test_from_datetime_gives_the_utc_label(dt, expected):
    assert fields(DateTime.from_datetime(dt)) == expected


@pytest.mark.parametrize(
    ("key", "local", "fold", "utc"),
    [
        # Spring forward in Paris at 02:00 CET (01:00 UTC) on 2021-03-28.
        ("Europe/Paris", (2021, 3, 28, 1, 59, 59), 0, (2021, 3, 28, 0, 59, 59)),
        ("Europe/Paris", (2021, 3, 28, 3, 0), 0, (2021, 3, 28, 1, 0, 0)),
        # Fall back at 03:00 CEST: 02:30 happens twice; fold picks which.
        ("Europe/Paris", (2021, 10, 31, 2, 30), 0, (2021, 10, 31, 0, 30, 0)),
        ("Europe/Paris", (2021, 10, 31, 2, 30), 1, (2021, 10, 31, 1, 30, 0)),
        ("America/New_York", (2021, 11, 7, 1, 30), 0, (2021, 11, 7, 5, 30, 0)),
        ("America/New_York", (2021, 11, 7, 1, 30), 1, (2021, 11, 7, 6, 30, 0)),
    ],
)
def test_from_datetime_follows_the_zone_around_a_daylight_saving_change(key, local, fold, utc):
    try:
        tz = zoneinfo.ZoneInfo(key)
    except zoneinfo.ZoneInfoNotFoundError:
        pytest.skip(f"no time-zone data for {key} on this system (tzdata)")
    dt = datetime.datetime(*local, fold=fold, tzinfo=tz)
    assert fields(DateTime.from_datetime(dt)) == (*utc, 0)
    # (Python compares an ambiguous time unequal to any time of another zone.)
    assert DateTime.from_datetime(dt).to_datetime() == dt.astimezone(UTC)


def test_from_datetime_keeps_a_pandas_timestamps_nanoseconds():
    pd = pytest.importorskip("pandas")  # in requirements-dev.txt; not in the aarch64 root
    stamp = pd.Timestamp("2020-05-17 08:30:15.123456789+02:00")
    assert fields(DateTime.from_datetime(stamp)) == (2020, 5, 17, 6, 30, 15, 123456789)
    with pytest.raises(ValueError, match="naive"):
        DateTime.from_datetime(pd.Timestamp("2020-05-17 06:30:15.123456789"))


def test_a_naive_datetime_is_refused_with_how_to_mark_it_utc():
    with pytest.raises(ValueError, match=r"dt\.replace\(tzinfo=datetime\.timezone\.utc\)"):
        DateTime.from_datetime(datetime.datetime(2020, 5, 17, 6, 30))


class NoOffset(datetime.tzinfo):
    def utcoffset(self, dt):
        return None


class Offset(datetime.tzinfo):
    """A tzinfo whose utcoffset() runs the given function."""

    def __init__(self, utcoffset):
        self.run = utcoffset

    def utcoffset(self, dt):
        return self.run()


class OwnOffset(datetime.datetime):
    """A datetime whose own utcoffset() returns whatever it is told to."""

    value = None

    def utcoffset(self):
        return self.value


def own_offset(value):
    dt = OwnOffset(2020, 1, 1, tzinfo=UTC)
    dt.value = value
    return dt


class Nanoseconds(datetime.datetime):
    nanosecond = 0


def nanoseconds(value):
    dt = Nanoseconds(2020, 1, 1, tzinfo=UTC)
    dt.nanosecond = value
    return dt


class Boom(Exception):
    pass


def boom():
    raise Boom("from utcoffset")


calls = []


def tempyx_inside():
    # utcoffset() that calls the library itself, and changes state around it.
    calls.append(DateTime.from_datetime(datetime.datetime(2000, 1, 1, tzinfo=UTC)).isoformat())
    return datetime.timedelta(hours=1)


@pytest.mark.parametrize(
    ("dt", "error", "message"),
    [
        (datetime.datetime(2020, 1, 1, tzinfo=NoOffset()), ValueError, "naive"),
        (datetime.datetime(2020, 1, 1, tzinfo=Offset(boom)), Boom, "from utcoffset"),
        (datetime.datetime(2020, 1, 1, tzinfo=Offset(lambda: 3600)), TypeError, ""),
        (datetime.datetime(2020, 1, 1, tzinfo=Offset(lambda: datetime.timedelta(hours=24))), ValueError, ""),
        (own_offset("+01:00"), TypeError, "utcoffset() gave str, not a timedelta"),
        (own_offset(datetime.timedelta(days=2)), ValueError, "not strictly within a day"),
        (own_offset(datetime.timedelta(days=-1)), ValueError, "not strictly within a day"),
        (own_offset(None), ValueError, "naive"),
        (nanoseconds(1000), ValueError, "must be 0 to 999"),
        (nanoseconds(-1), ValueError, "must be 0 to 999"),
        (nanoseconds(2**100), ValueError, "must be 0 to 999"),
        (nanoseconds(1.5), TypeError, "nanosecond is float, not an int"),
        (datetime.date(2020, 1, 1), TypeError, "expected a datetime.datetime, got datetime.date"),
        ("2020-01-01", TypeError, "got str"),
        (None, TypeError, "got NoneType"),
    ],
)  # fmt: skip
def test_from_datetime_refuses_what_names_no_instant(dt, error, message):
    with pytest.raises(error) as info:
        DateTime.from_datetime(dt)
    assert message in str(info.value)


@pytest.mark.parametrize(
    ("dt", "expected"),
    [
        (datetime.datetime(2020, 1, 1, tzinfo=Offset(tempyx_inside)), (2019, 12, 31, 23, 0, 0, 0)),
        (own_offset(datetime.timedelta(days=-1, microseconds=1)), (2020, 1, 1, 23, 59, 59, 999999000)),
        (nanoseconds(999), (2020, 1, 1, 0, 0, 0, 999)),
        (nanoseconds(True), (2020, 1, 1, 0, 0, 0, 1)),
    ],
)  # fmt: skip
def test_from_datetime_takes_python_code_that_gives_an_offset(dt, expected):
    assert fields(DateTime.from_datetime(dt)) == expected


@pytest.mark.parametrize(
    ("make", "expected"),
    [
        (lambda: DateTime(2020, 5, 17, 6, 30, 15, 123456789),
         datetime.datetime(2020, 5, 17, 6, 30, 15, 123456, tzinfo=UTC)),
        (lambda: DateTime(2020, 5, 17, 6, 30, 15, 999), datetime.datetime(2020, 5, 17, 6, 30, 15, tzinfo=UTC)),
        (lambda: DateTime(2010, 1, 32), datetime.datetime(2010, 2, 1, tzinfo=UTC)),
        (lambda: DateTime(2024, 1, 1) - tempyx.nanoseconds(1),
         datetime.datetime(2023, 12, 31, 23, 59, 59, 999999, tzinfo=UTC)),
        (lambda: DateTime(2016, 12, 31, 23, 59, 60), datetime.datetime(2017, 1, 1, tzinfo=UTC)),
        (lambda: DateTime(1, 1, 1), datetime.datetime(1, 1, 1, tzinfo=UTC)),
        (lambda: DateTime(9999, 12, 31, 23, 59, 59, 999999999),
         datetime.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=UTC)),
    ],
)  # fmt: skip
def test_to_datetime_gives_the_instant_in_utc_truncated_to_microseconds(make, expected):
    dt = make().to_datetime()
    assert dt == expected
    assert dt.tzinfo is UTC


@pytest.mark.parametrize(
    "make",
    [
        lambda: DateTime(0, 12, 31, 23, 59, 59, 999999999),
        lambda: DateTime(1, 1, 1) - tempyx.nanoseconds(1),
        lambda: DateTime(10000, 1, 1),
        lambda: DateTime(9999, 12, 32),
        lambda: DateTime(-44, 3, 15),
    ],
)
def test_to_datetime_refuses_years_outside_datetimes(make):
    with pytest.raises(ValueError, match="outside datetime's 1 to 9999"):
        make().to_datetime()


@settings(max_examples=200)
@given(st.datetimes(timezones=st.just(UTC)), st.integers(0, 999))
def test_from_datetime_and_back_keep_every_microsecond(dt, extra):
    t = DateTime.from_datetime(dt)
    assert t.to_datetime() == dt
    t_with_extra = DateTime.from_datetime(dt) + tempyx.nanoseconds(extra)
    assert t_with_extra.to_datetime() == dt
    assert t.isoformat() == dt.isoformat(timespec="microseconds").replace("+00:00", "000Z")
