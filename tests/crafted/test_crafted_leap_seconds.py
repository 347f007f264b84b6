"""A tempyx built with crafted tables (`make test-crafted`): a positive leap
second at the end of 2027-06-30 and a negative one at the end of 2027-12-31
(tests/crafted/make_files.py).  UT1 runs on through both, only UTC steps; on
the short day the label 23:59:59 names no instant, TAI never steps back as
Julian dates increase, and the build says what it compiled in."""

from __future__ import annotations

import datetime as dt
import itertools
import os
import sys
from pathlib import Path

import numpy as np
import pytest

import tempyx

CRAFTED = os.environ.get("TEMPYX_TEST_CRAFTED")
pytestmark = pytest.mark.skipif(not CRAFTED, reason="run by make test-crafted, which builds it")
sys.path.insert(0, str(Path(__file__).parent))
from make_files import FIRST, LAST, NEGATIVE, POSITIVE, mjd, ut1_minus_utc

POSITIVE_DAY = (2027, 6, 30)  # ends in 23:59:60
NEGATIVE_DAY = (2027, 12, 31)  # ends in 23:59:58: 23:59:59 is left out
JD_NEXT = {POSITIVE_DAY: 2461587.5, NEGATIVE_DAY: 2461771.5}  # 0h UTC after each


def test_the_crafted_build_is_the_one_imported_and_says_what_it_compiled_in():
    assert str(Path(CRAFTED).resolve()) in str(Path(tempyx.__file__).resolve())
    summary = (Path(CRAFTED) / "build/tempyx_tables.txt").read_text()
    assert "MJD 61557 (2027-06-01) to 61801 (2028-01-31), observed to MJD 61801" in summary
    assert "3 rows with UT1-UTC but not the pole, 0 with the pole but not UT1-UTC" in summary
    assert "30 rows, the last 2028-01-01 (TAI-UTC 37.0 s), the file expires on 2029-06-28" in (
        summary
    )


def offsets(*instants: tempyx.DateTime) -> tuple[list[float], list[float]]:
    arr = tempyx.DateTimeArray(list(instants))
    return arr.tai_minus_utc(), arr.ut1_minus_utc()


@pytest.mark.parametrize(
    ("day", "step", "last_label", "elapsed"),
    [(POSITIVE_DAY, 1, 59, 2.0), (NEGATIVE_DAY, -1, 58, 1.0)],
    ids=["positive", "negative"],
)
def test_ut1_and_tai_run_on_through_the_leap_second(day, step, last_label, elapsed):
    """From the day's last whole second to the next 0h UTC labels 1 or 2 s, but
    2 s (positive) or 1 s (negative) of TAI and of UT1 pass."""
    last = tempyx.DateTime(*day, 23, 59, last_label)
    next_day = tempyx.jd_to_datetime(JD_NEXT[day])
    (tai_last, tai_next), (ut1_last, ut1_next) = offsets(last, next_day)
    labels = (next_day.mjd_utc - last.mjd_utc) * 86400
    assert tai_next - tai_last == step
    assert labels + tai_next - tai_last == pytest.approx(elapsed, abs=1e-4)
    assert labels + ut1_next - ut1_last == pytest.approx(elapsed, abs=1e-4)
    # Noon: halfway between the day's row and the next row less the step.
    next_row = POSITIVE if step > 0 else NEGATIVE
    this_row = next_row.replace(day=day[2], month=day[1], year=day[0])
    (_, _), (_, noon) = offsets(last, tempyx.DateTime(*day, 12))
    expected = (ut1_minus_utc(this_row) + ut1_minus_utc(next_row) - step) / 2
    assert noon == pytest.approx(expected, abs=1e-12)
    # Rows keep their values at 0h.
    assert offsets(next_day)[1][0] == pytest.approx(ut1_minus_utc(next_row), abs=1e-12)


def test_the_short_day_has_86399_seconds_of_tai():
    day = tempyx.DateTime(*NEGATIVE_DAY)
    next_day = tempyx.DateTime(2028, 1, 1)
    assert (next_day.jd_tai - day.jd_tai) * 86400 == pytest.approx(86399, abs=1e-4)


@pytest.mark.parametrize("nanosecond", [0, 250_000_000, 999_999_999])
def test_a_label_inside_the_missing_second_is_the_next_days_0h(nanosecond):
    """As a Julian date inside it is: the instant that follows the missing second."""
    t = tempyx.DateTime(*NEGATIVE_DAY, 23, 59, 59, nanosecond)
    assert str(t) == "2027-12-32 0:0:0.0"
    ref = tempyx.DateTime(2028, 1, 1)
    assert (t.jd_utc, t.jd_tai, t.jd_ut1, t.gmst) == (ref.jd_utc, ref.jd_tai, ref.jd_ut1, ref.gmst)
    assert offsets(t)[0] == [37.0]


def test_tai_never_decreases_along_labels_and_field_arithmetic():
    """The issue's example: a + 1.999999999 s no longer lies after a + 2 s."""
    a = tempyx.DateTime(*NEGATIVE_DAY, 23, 59, 58)
    steps = [k * 1_000_000 for k in range(0, 3001, 7)] + [1_999_999_999, 2_000_000_000]
    later = [a + span(k) for k in sorted(steps)]
    tai = [t.jd_tai for t in later]
    assert all(y >= x for x, y in itertools.pairwise(tai))
    assert (a + tempyx.nanoseconds(1_999_999_999)).jd_tai == (a + tempyx.seconds(2)).jd_tai
    labels = [tempyx.DateTime(*NEGATIVE_DAY, 23, 59, s, ns) for s in (58, 59) for ns in
              (0, 1, 500_000_000, 999_999_999)] + [tempyx.DateTime(2028, 1, 1, 0, 0, 0, 1)]  # fmt: skip
    tai = [t.jd_tai for t in labels]
    assert all(y >= x for x, y in itertools.pairwise(tai))


def test_labels_that_exist_are_kept_and_arithmetic_carries_past_the_missing_second():
    before = tempyx.DateTime(*NEGATIVE_DAY, 23, 59, 58, 999_999_999)
    assert str(before) == "2027-12-31 23:59:58.999999999"
    assert offsets(before)[0] == [38.0]
    assert str(tempyx.DateTime(*NEGATIVE_DAY, 23, 59, 58) + tempyx.seconds(1)) == (
        "2027-12-32 0:0:0.0"
    )
    # Fields that name the missing second from the next day (no borrow) carry too.
    assert str(tempyx.DateTime(2028, 1, 1, 0, 0, -1, 500_000_000)) == "2028-1-1 0:0:0.0"
    assert str(tempyx.DateTime(2028, 1, 1, 0, 0, -2)) == "2028-1-1 0:0:-2.0"  # 23:59:58 exists
    # A positive day keeps its 23:59:59, and its second 60 carries as always.
    assert str(tempyx.DateTime(*POSITIVE_DAY, 23, 59, 59)) == "2027-6-30 23:59:59.0"
    assert str(tempyx.DateTime(*POSITIVE_DAY, 23, 59, 60)) == "2027-6-31 0:0:0.0"


@pytest.mark.parametrize("seconds_before", [1.0, 0.75, 0.5, 1e-3, 5e-5])
def test_a_julian_date_inside_the_missing_second_is_the_next_days_0h(seconds_before):
    t = tempyx.jd_to_datetime(JD_NEXT[NEGATIVE_DAY] - seconds_before / 86400)
    assert (t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond) == (
        2028, 1, 1, 0, 0, 0, 0
    )  # fmt: skip


def shows_a_missing_label(t: tempyx.DateTime) -> bool:
    return (t.year, t.month, t.day, t.hour, t.minute, t.second) == (*NEGATIVE_DAY, 23, 59, 59)


@pytest.mark.parametrize(
    "make",
    [
        lambda a, b: tempyx.arange(a, b, tempyx.seconds(1)),
        lambda a, b: tempyx.arange(a, b, tempyx.nanoseconds(1_000_000)),
        lambda a, b: tempyx.linspace(a, b, 4001),
        lambda a, b: tempyx.linspace(a, b, 7),
    ],
    ids=["arange 1 s", "arange 1 ms", "linspace 4001", "linspace 7"],
)
@pytest.mark.parametrize("day", [POSITIVE_DAY, NEGATIVE_DAY], ids=["positive", "negative"])
def test_sequences_across_a_leap_second_never_step_back_in_tai(make, day):
    start = tempyx.DateTime(*day, 23, 59, 57)
    arr = make(start, start + tempyx.seconds(6))
    tai = np.array(arr.tai_minus_utc()) + np.array(arr.mjd_utc()) * 86400
    assert (np.diff(tai) > 0).all()  # no instant repeats
    assert not any(shows_a_missing_label(t) for t in arr)
    # The batch set-up gives each instant what it gets alone.
    for t in arr:
        alone = tempyx.jd_to_datetime(t.jd_utc)
        assert (alone.jd_utc, alone.jd_tai, alone.jd_ut1) == (t.jd_utc, t.jd_tai, t.jd_ut1)


def test_random_julian_dates_around_the_short_day_keep_tai_in_order():
    rng = np.random.default_rng(21)
    jds = np.sort(JD_NEXT[NEGATIVE_DAY] + rng.uniform(-3, 2, 3000) / 86400)
    instants = [tempyx.jd_to_datetime(jd) for jd in jds]
    tai = [t.jd_tai for t in instants]
    assert all(b >= a for a, b in itertools.pairwise(tai))
    assert not any(shows_a_missing_label(t) for t in instants)


def shown_to_the_second(t: tempyx.DateTime) -> tuple[int, ...]:
    """The fields to the whole second, rounded (Julian dates leave microseconds of noise)."""
    s = t + tempyx.nanoseconds(500_000_000)
    return (s.year, s.month, s.day, s.hour, s.minute, s.second)


def test_arange_over_the_short_day_gives_its_86399_seconds():
    day, end = tempyx.DateTime(*NEGATIVE_DAY), tempyx.DateTime(2028, 1, 1)
    arr = tempyx.arange(day, end, tempyx.seconds(1))
    assert len(arr) == 86399
    assert shown_to_the_second(arr[86398]) == (*NEGATIVE_DAY, 23, 59, 58)
    backwards = tempyx.arange(end, day, tempyx.seconds(-1))
    assert len(backwards) == 86399
    assert shown_to_the_second(backwards[1]) == (*NEGATIVE_DAY, 23, 59, 58)


def span(ns: int) -> tempyx.TimeDelta:
    return tempyx.TimeDelta(seconds=ns // 10**9, nanoseconds=ns % 10**9)


def test_sequences_across_the_missing_second_keep_tai_increasing_from_random_bounds():
    """Bounds up to 5 s either side of the missing second, steps from 0.1 ms to
    0.9 s (above what a Julian date resolves): TAI rises strictly along arange and linspace, both ways; arange stops
    before dt2 and linspace gives n instants from dt1 to dt2."""
    rng = np.random.default_rng(2028)
    zero = tempyx.DateTime(2028, 1, 1)
    for _ in range(200):
        a = zero - span(int(rng.integers(1, 5_000_000_000)))
        b = zero + span(int(rng.integers(100_000_000, 5_000_000_000)))
        ns = int(rng.integers(100_000, 900_000_000))
        n = int(rng.integers(2, 60))
        for first, last, sign in ((a, b, 1), (b, a, -1)):
            for arr in (
                tempyx.arange(first, last, tempyx.nanoseconds(sign * ns)),
                tempyx.linspace(first, last, n),
            ):
                tai = np.array(arr.jd_tai())
                assert (sign * np.diff(tai) > 0).all()
                assert not any(shows_a_missing_label(t) for t in arr)
            assert sign * (arr[n - 1].jd_tai - last.jd_tai) == pytest.approx(0, abs=1e-9)
            steps = tempyx.arange(first, last, tempyx.nanoseconds(sign * ns))
            if len(steps):
                assert sign * (steps[len(steps) - 1].jd_tai - last.jd_tai) < 0


def test_tables_give_the_crafted_spans():
    # The three last rows of the finals file hold UT1-UTC but not the pole,
    # and are left out.
    assert tempyx.tables() == {
        "earth_orientation_first": FIRST,
        "earth_orientation_last": LAST,
        "earth_orientation_last_observed": LAST,
        "earth_orientation_first_mjd": mjd(FIRST),
        "earth_orientation_last_mjd": mjd(LAST),
        "earth_orientation_last_observed_mjd": mjd(LAST),
        "last_leap_second": NEGATIVE,
        "tai_minus_utc": 37.0,
        "leap_seconds_expiry": dt.date(2029, 6, 28),
    }
