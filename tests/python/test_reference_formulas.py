"""The set-up and the Julian-date conversion against a plain Python transcription
of their formulas, bit for bit.

Python floats are IEEE doubles and math.floor/fmod/pow call the same C library,
so every field that does not depend on the nutation series must come out
identical to the last bit, however the native code is optimised.
"""

import math
import random

import pytest

import tempyx

RAD_TO_ARCSECOND = 206264.80624709636
TT_MINUS_TAI = 32.184
LEAP_JDS = [
    2441317.5, 2441499.5, 2441683.5, 2442048.5, 2442413.5, 2442778.5, 2443144.5,
    2443509.5, 2443874.5, 2444239.5, 2444786.5, 2445151.5, 2445516.5, 2446247.5,
    2447161.5, 2447892.5, 2448257.5, 2448804.5, 2449169.5, 2449534.5, 2450083.5,
    2450630.5, 2451179.5, 2453736.5, 2454832.5, 2456109.5, 2457204.5, 2457754.5,
]  # fmt: skip
FIRST_MJD, LAST_MJD = 48743, 60278


def trunc_div(a: int, b: int) -> int:
    """Integer division truncating toward zero, as C does."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


@pytest.fixture(scope="module")
def eop_rows():
    """The daily table, read back through instants at 0h UTC (weight 0 there)."""
    days = tempyx.DateTimeArray(
        [tempyx.DateTime(1858, 11, 17 + mjd) for mjd in range(FIRST_MJD, LAST_MJD + 1)]
    )
    assert days.mjd_utc() == [float(m) for m in range(FIRST_MJD, LAST_MJD + 1)]
    return days.px(), days.py(), days.ut1_minus_utc()


def reference_setup(fields, eop_rows):
    year, month, day, hour, minute, second, nanosecond = fields
    for low, base, up in ((6, 10**9, 5), (5, 60, 4), (4, 60, 3), (3, 24, 2)):
        f = [year, month, day, hour, minute, second, nanosecond]
        while f[low] > base - 1:
            f[low] -= base
            f[up] += 1
        year, month, day, hour, minute, second, nanosecond = f
    m, y = (month + 12, year - 1) if month < 3 else (month, year)
    b = trunc_div(y, 400) - trunc_div(y, 100)
    day_part = day + (b + math.floor(30.6001 * (m + 1)) + math.floor(365.25 * y) + 1720996.5)
    fraction = (((nanosecond / 1e9 + second) / 60 + minute) / 60 + hour) / 24
    jd_utc = fraction + day_part
    mjd_utc = jd_utc - 2400000.5
    # The offsets are those of the UTC day the label falls in (its 0h: day_0h),
    # whatever jd_utc rounds to.
    clock = (hour * 60 + minute) * 60 + second + nanosecond // 10**9
    day_0h = day_part + clock // 86400
    tai_minus_utc = 10.0
    for i, jd in enumerate(LEAP_JDS):
        if jd > day_0h:
            break
        tai_minus_utc = float(10 + i)
    px_rows, py_rows, dut_rows = eop_rows
    day_mjd = day_0h - 2400000.5
    if day_mjd < FIRST_MJD:
        px, py, dut = px_rows[0], py_rows[0], dut_rows[0]
    elif day_mjd >= LAST_MJD:
        px, py, dut = px_rows[-1], py_rows[-1], dut_rows[-1]
    else:
        k, f = int(day_mjd) - FIRST_MJD, mjd_utc - day_mjd
        px, py = ((1 - f) * c[k] + f * c[k + 1] for c in (px_rows, py_rows))
        # UT1 runs on through a leap second: towards the next row less the step.
        step = 1.0 if day_0h + 1 in LEAP_JDS[1:] else 0.0
        dut = (1 - f) * dut_rows[k] + f * (dut_rows[k + 1] - step)
    jd_tai = jd_utc + tai_minus_utc / 86400
    mjd_tai = mjd_utc + tai_minus_utc / 86400
    jd_ut1 = jd_utc + dut / 86400
    tu = (jd_ut1 - 2451545) / 36525
    theta = 67310.54841 + 3164400184.812866 * tu + 0.093104 * (tu * tu) - 6.2e-06 * math.pow(tu, 3)
    return {
        "fields": (year, month, day, hour, minute, second, nanosecond),
        "jd_utc": jd_utc,
        "mjd_utc": mjd_utc,
        "jd_ut1": jd_ut1,
        "mjd_ut1": mjd_utc + dut / 86400,
        "jd_tai": jd_tai,
        "mjd_tai": mjd_tai,
        "jd_tt": jd_tai + TT_MINUS_TAI / 86400,
        "mjd_tt": mjd_tai + TT_MINUS_TAI / 86400,
        "gmst": math.fmod(theta, 86400) / 86400 * 2 * math.pi,
        "px": px,
        "py": py,
        "tai_minus_utc": tai_minus_utc,
        "ut1_minus_utc": dut,
    }


def random_fields(rng: random.Random):
    return (
        rng.randint(1950, 2050),
        rng.randint(-9, 14),
        rng.randint(-5, 40),
        rng.randint(-3, 30),
        rng.randint(-3, 70),
        rng.randint(-3, 70),
        rng.randint(-10, 2_100_000_000),
    )


def test_setup_fields_match_the_formulas_bit_for_bit(eop_rows):
    rng = random.Random(20261216)
    cases = [random_fields(rng) for _ in range(3000)]
    cases += [(2016, 12, 31, 23, 59, 60, 0), (2023, 11, 30, 0, 0, 0, 0), (1992, 5, 1, 0, 0, 0, 0)]
    cases += [(2016, 12, 31, 12, 0, 0, 0), (2016, 12, 31, 23, 59, 59, 999_999_999)]  # leap day
    array = tempyx.DateTimeArray([tempyx.DateTime(*c) for c in cases])
    for i, case in enumerate(cases):
        expected = reference_setup(case, eop_rows)
        t = array[i]
        assert (t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond) == expected[
            "fields"
        ], case
        for name in ("jd_utc", "mjd_utc", "jd_ut1", "mjd_ut1", "jd_tai", "mjd_tai", "jd_tt"):
            assert getattr(t, name) == expected[name], (case, name)
        for name in ("mjd_tt", "gmst", "px", "py"):
            assert getattr(t, name) == expected[name], (case, name)
    for name in ("tai_minus_utc", "ut1_minus_utc"):
        got = getattr(array, name)()
        assert got == [reference_setup(c, eop_rows)[name] for c in cases], name


def reference_jd_to_fields(jd: float):
    """Meeus's method as written, except that the day is the whole day number: the method's
    day with its fraction as one float, truncated, rounds up to the next day next to some
    midnights of |jd| < 16 (method_day_rounds_up)."""
    z = math.floor(jd + 0.5)
    if z > 2299160:
        alpha = math.floor((z - 1867216.25) / 36524.25)
        b = z + alpha - trunc_div(alpha, 4) + 1525
    else:
        b = z + 1524
    g = math.floor((b - 122.1) / 365.25)
    d = math.floor(365.25 * g)
    e = math.floor((b - d) / 30.6001)
    day = b - d - math.floor(30.6001 * e)
    month = e - 1 - 12 * trunc_div(e, 14)
    year = g - 4715 - trunc_div(month + 7, 10)
    s = 86400 * math.fmod(jd - math.floor(jd) + 0.5, 1)
    hour = math.floor(s / 3600)
    s = s - 3600 * hour
    minute = math.floor(s / 60)
    s = s - 60 * minute
    second = int(s)
    nanosecond = int((s - second) * 1e9)
    return (year, month, day, hour, minute, second, nanosecond)


def method_day_rounds_up(jd: float) -> bool:
    day = reference_jd_to_fields(jd)[2]
    return int((jd + 0.5 - math.floor(jd + 0.5)) + day) != day


def test_julian_date_conversion_matches_the_formulas_bit_for_bit():
    rng = random.Random(4242)
    jds = [rng.uniform(-1e6, 6e6) for _ in range(3000)]
    jds += [rng.uniform(2440000, 2470000) for _ in range(3000)]
    jds += [2451545.0, 2451544.5, 0.0, 2299160.5, 2299159.5, 2455362.7708333335, -0.5, -1e-12]
    for jd in jds:
        # The conversion's fields before set-up carries them: compare after the
        # same set-up on both sides.
        expected = tempyx.DateTime(*reference_jd_to_fields(jd))
        got = tempyx.jd_to_datetime(jd)
        assert str(got) == str(expected), jd
        assert got.jd_utc == expected.jd_utc, jd
    assert not any(method_day_rounds_up(jd) for jd in jds)


def test_last_instants_before_a_midnight_keep_their_day():
    # 32 ulps either side of every midnight k + 0.5 with |k| <= 200.  Each result reads either
    # 23:59:59.999... on the evening's date or 0:00:00.000... (a Julian date that rounds to the
    # midnight, as jd + 0.5 does just below 0.5) on the morning's date, and every field is the
    # transcription's.
    rounded_up = []
    for k in range(-200, 201):
        midnight = k + 0.5
        evening = tempyx.jd_to_datetime(midnight - 0.25)
        morning = tempyx.jd_to_datetime(midnight + 0.25)
        before = after = midnight
        for _ in range(32):
            before = math.nextafter(before, -math.inf)
            for jd in (before, after):
                got = tempyx.jd_to_datetime(jd)
                if (got.hour, got.minute, got.second) == (23, 59, 59):
                    day = evening
                    assert jd < midnight and got.nanosecond > 999_999_000, jd
                else:
                    day = morning
                    assert (got.hour, got.minute, got.second) == (0, 0, 0), jd
                    assert got.nanosecond < 1_000, jd
                assert (got.year, got.month, got.day) == (day.year, day.month, day.day), jd
                assert str(got) == str(tempyx.DateTime(*reference_jd_to_fields(jd))), jd
            if method_day_rounds_up(before):
                rounded_up.append(before)
            after = math.nextafter(after, math.inf)
    # Where the method's sum rounds up the day number is kept: -0.5000000000000001 is
    # the last instant of -4713-12-31, not day 32 of December; 15.499999999999998 the last of
    # -4712-01-16, not of the 17th.
    assert len(rounded_up) == 53
    assert -0.5000000000000001 in rounded_up and 15.499999999999998 in rounded_up
    assert str(tempyx.jd_to_datetime(-0.5000000000000001)) == "-4713-12-31 23:59:59.999999999"
    assert str(tempyx.jd_to_datetime(15.499999999999998)) == "-4712-1-16 23:59:59.999999999"
