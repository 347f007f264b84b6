"""Agreement with ERFA (through pyerfa) on time scales, sidereal time, precession,
nutation, polar motion and the whole ITRF to J2000 chain, 1972 to 2030."""

import datetime as pydt
import math
import random

import numpy as np
import pytest

import tempyx

erfa = pytest.importorskip("erfa")
import erfa_reference as ref  # tools/, on the suite's path (pyproject.toml); needs pyerfa

J2000 = ref.J2000
JD_ULP = math.ulp(2.45e6)  # a Julian date held in one double resolves ~4.7e-10 days


def _instants(count, seed=19720101):
    """Instants spread over 1972-2030, off the last days of June and December so that
    no leap-second day (where ERFA stretches the UTC day) is among them."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        year = 1972 + (i * 58) // (count - 1)
        out.append(
            (
                year,
                rng.randint(1, 12),
                rng.randint(1, 28),
                rng.randint(0, 23),
                rng.randint(0, 59),
                rng.randint(0, 59),
                rng.randrange(10**9),
            )
        )
    return out


INSTANTS = _instants(40)
IDS = ["{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}".format(*f[:6]) for f in INSTANTS]


def wrap(angle):
    """Angle reduced to [-pi, pi)."""
    return (angle + math.pi) % (2 * math.pi) - math.pi


def tt(t):
    return J2000, t.jd_tt - J2000


def ut1(t):
    return J2000, t.jd_ut1 - J2000


def polar_motion_radians(t):
    return t.px * ref.ARCSEC, t.py * ref.ARCSEC


@pytest.fixture(params=INSTANTS, ids=IDS)
def t(request):
    return tempyx.DateTime(*request.param)


def _leap_second_changes():
    changes = [(row["year"], row["month"]) for row in erfa.leap_seconds.get()]
    return [(y, m) for y, m in changes if y >= 1972]


LEAP_CHANGES = _leap_second_changes()


def test_erfa_lists_the_28_changes_of_1972_to_2017():
    assert len(LEAP_CHANGES) == 28
    assert LEAP_CHANGES[0] == (1972, 1)
    assert LEAP_CHANGES[-1] == (2017, 1)


@pytest.mark.parametrize(
    ("year", "month"), LEAP_CHANGES, ids=[f"{y}-{m:02d}" for y, m in LEAP_CHANGES]
)
def test_leap_second_offset_matches_erfa_at_each_change(year, month):
    at = tempyx.DateTime(year, month, 1)
    before_day = pydt.date(year, month, 1) - pydt.timedelta(days=1)
    before = tempyx.DateTime(before_day.year, before_day.month, before_day.day, 23, 59, 59)
    offsets = tempyx.DateTimeArray([before, at]).tai_minus_utc()
    assert offsets[1] == ref.tai_minus_utc(year, month, 1)
    if (year, month) != (1972, 1):  # ERFA's pre-1972 rates are no part of the table
        assert offsets[0] == ref.tai_minus_utc(
            before_day.year, before_day.month, before_day.day, 86399 / 86400
        )
    assert offsets[1] == offsets[0] + (0 if (year, month) == (1972, 1) else 1)


def test_leap_second_offset_matches_erfa(t):
    assert tempyx.DateTimeArray([t]).tai_minus_utc()[0] == ref.tai_minus_utc(t.year, t.month, t.day)


def test_julian_dates_match_erfa_scale_conversions(t):
    second = t.second + t.nanosecond / 1e9
    utc1, utc2 = ref.utc_from_fields(t.year, t.month, t.day, t.hour, t.minute, second)
    (tai1, tai2), (tt1, tt2) = ref.tai_and_tt((utc1, utc2))
    # One rounding of jd_utc and one of each offset sum: within two units of the last place.
    assert t.jd_utc == pytest.approx(utc1 + utc2, abs=2 * JD_ULP)
    assert t.jd_tai == pytest.approx(tai1 + tai2, abs=2 * JD_ULP)
    assert t.jd_tt == pytest.approx(tt1 + tt2, abs=2 * JD_ULP)
    assert t.mjd_tai == pytest.approx((tai1 - 2400000.5) + tai2, abs=2 * JD_ULP)
    assert t.mjd_tt == pytest.approx((tt1 - 2400000.5) + tt2, abs=2 * JD_ULP)


def test_gmst_matches_gmst82(t):
    # theta reaches ~1e9 s at 2030, where a double resolves ~1.2e-7 s, i.e. ~9e-12 rad
    # per rounding; ERFA works on a two-part date and reduces the day first.
    assert abs(wrap(t.gmst - erfa.gmst82(*ut1(t)))) < 5e-11


def test_equation_of_the_equinoxes_matches_eqeq94(t):
    # The fundamental arguments of the series differ from ERFA's by up to ~5e-10 rad
    # per century, which moves the sum by less than 1e-9 rad.
    assert t.gast - t.gmst == pytest.approx(erfa.eqeq94(*tt(t)), abs=1e-9)


def test_gast_matches_gst94(t):
    # gst94 evaluates the equation of the equinoxes at UT1 instead of TT (~1 min apart):
    # a few 1e-11 rad more than the eqeq94 comparison.
    assert abs(wrap(t.gast - erfa.gst94(*ut1(t)))) < 1e-9


def test_precession_matches_pmat76(t):
    np.testing.assert_allclose(t.j2000_to_mod(), erfa.pmat76(*tt(t)), atol=1e-14)


def test_nutation_matrix_matches_numat_with_nut80(t):
    np.testing.assert_allclose(t.mod_to_tod(), erfa.numat(*ref.nutation(tt(t))), atol=1e-9)


def test_equinox_rotation_matches_nut80(t):
    eps, dpsi, _ = ref.nutation(tt(t))
    np.testing.assert_allclose(t.tod_to_teme(), ref.rz(ref.equinox_angle(eps, dpsi)), atol=1e-9)


def test_earth_rotation_matches_gmst82(t):
    np.testing.assert_allclose(t.teme_to_gtod(), ref.rz(erfa.gmst82(*ut1(t))), atol=5e-11)


def test_polar_motion_matches_pom00(t):
    # r2(-xp) r1(-yp) here, rx(-yp) ry(-xp) in ERFA: equal to first order, apart by
    # ~xp*yp (< 5e-12) at second order.
    xp, yp = polar_motion_radians(t)
    np.testing.assert_allclose(t.gtod_to_itrf(), erfa.pom00(xp, yp, 0.0), atol=1e-11)


def test_itrf_to_j2000_matches_the_erfa_chain(t):
    chain = ref.itrf_to_j2000(tt(t), ut1(t), *polar_motion_radians(t), lean=True)
    np.testing.assert_allclose(t.itrf_to_j2000(), chain, atol=1e-9)


@pytest.mark.parametrize(
    ("year", "month"), LEAP_CHANGES[1:], ids=[f"{y}-{m:02d}" for y, m in LEAP_CHANGES[1:]]
)
def test_the_last_labels_of_a_leap_day_take_that_days_offsets(year, month):
    """Up to its last nanosecond, whose Julian date rounds to the next 0h, a day
    ending in a leap second takes its own TAI - UTC (as ERFA) and UT1 - UTC
    runs on to the next row less the step: TAI and UT1 gain what the labels do.
    The batch set-up (linspace) gives each instant what it gets alone."""
    last_day = pydt.date(year, month, 1) - pydt.timedelta(days=1)
    day = (last_day.year, last_day.month, last_day.day)
    whole = tempyx.DateTime(*day, 23, 59, 59)
    late = [tempyx.DateTime(*day, 23, 59, 59, ns) for ns in (999_990_000, 999_999_999)]
    midnight = tempyx.DateTime(year, month, 1).jd_utc
    late.append(tempyx.jd_to_datetime(np.nextafter(midnight, 0)))
    batch = tempyx.linspace(tempyx.jd_to_datetime(midnight - 1e-9), late[2], 7)
    instants = [whole, *late, *(batch[i] for i in range(len(batch)))]
    arr = tempyx.DateTimeArray(instants)
    tai, ut1 = arr.tai_minus_utc(), arr.ut1_minus_utc()
    dat = ref.tai_minus_utc(*day, 86399 / 86400)
    next_row = tempyx.DateTimeArray([tempyx.DateTime(year, month, 1)]).ut1_minus_utc()[0]
    in_eop_table = (year, month) > (1992, 5)  # before it UT1 - UTC is the first row's
    for i, t in enumerate(instants):
        assert (t.year, t.month, t.day, t.hour) == (*day, 23)
        assert tai[i] == dat
        labels = (t.jd_utc - whole.jd_utc) * 86400
        assert (t.jd_tai - whole.jd_tai) * 86400 == pytest.approx(labels, abs=1e-4)
        if in_eop_table:
            assert ut1[i] == pytest.approx(next_row - 1, abs=2e-6)
            assert (t.jd_ut1 - whole.jd_ut1) * 86400 == pytest.approx(labels, abs=1e-4)
    fields = ("year", "month", "day", "hour", "minute", "second", "nanosecond")
    for t in batch:
        alone = tempyx.DateTime(*(getattr(t, f) for f in fields))
        assert (t.jd_tai, t.jd_ut1, t.gast, t.px) == (
            alone.jd_tai,
            alone.jd_ut1,
            alone.gast,
            alone.px,
        )
