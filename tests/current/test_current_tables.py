"""A tempyx built with tables generated from current IERS files (`make
test-current`): its Earth orientation and leap seconds are the build's source
files' values under the table rules, and its ITRF -> J2000 agrees with ERFA's
IAU 1976/1980 chain fed the same values.

The build and this test get the files from the environment variables
TEMPYX_TEST_EOP_FILE (a finals file in the Bulletin A layout) and
TEMPYX_TEST_LEAP_SECONDS_FILE (Leap_Second.dat); nothing here knows the values
of one release of them.  The file is read with a parser of its own, apart from
the generator's."""

from __future__ import annotations

import datetime as dt
import math
import os
import re
from pathlib import Path

import erfa
import numpy as np
import pytest

import tempyx

EOP_FILE = os.environ.get("TEMPYX_TEST_EOP_FILE")
LEAP_FILE = os.environ.get("TEMPYX_TEST_LEAP_SECONDS_FILE")
pytestmark = pytest.mark.skipif(
    not (EOP_FILE and LEAP_FILE), reason="run by make test-current, which names the files"
)
MJD0 = dt.date(1858, 11, 17)
MAS_PER_RAD = 180 / math.pi * 3600e3
ARCSEC = math.pi / 180 / 3600


@pytest.fixture(scope="module")
def eop() -> dict[str, np.ndarray]:
    """Every row with x, y and UT1-UTC: columns 8-15, 19-27, 38-46, 59-68 and
    the flags in columns 17 and 58."""
    rows = []
    for line in Path(EOP_FILE).read_text().splitlines():
        fields = [line[7:15], line[18:27], line[37:46], line[58:68]]
        if len(line) >= 68 and all(f.strip() for f in fields):
            rows.append([float(f) for f in fields] + [line[16] + line[57] == "II"])
    table = np.array(rows)
    assert (np.diff(table[:, 0]) == 1).all()
    return {
        "mjd": table[:, 0],
        "px": table[:, 1],
        "py": table[:, 2],
        "ut1_minus_utc": table[:, 3],
        "observed": table[:, 4].astype(bool),
    }


@pytest.fixture(scope="module")
def leaps() -> list[tuple[float, float]]:
    """(JD of 0h UTC, TAI-UTC) of each row of Leap_Second.dat."""
    rows = []
    for line in Path(LEAP_FILE).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            mjd, *_, offset = line.split()
            rows.append((float(mjd) + 2400000.5, float(offset)))
    return rows


def leap_step(mjd: float) -> float:
    """The change of TAI-UTC at 0h UTC of mjd, from the leap-second file."""
    offsets = {}
    for line in Path(LEAP_FILE).read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            row_mjd, *_, offset = line.split()
            offsets[float(row_mjd)] = float(offset)
    earlier = [offsets[m] for m in sorted(offsets) if m < mjd]
    return offsets[mjd] - earlier[-1] if mjd in offsets and earlier else 0.0


def at(eop: dict, name: str, mjd_utc: float) -> float:
    """The table rule: linear on the UTC day between the bracketing rows (UT1-UTC
    towards the next row less a leap second's step at its 0h), the nearest end
    row outside the table."""
    first, col = eop["mjd"][0], eop[name]
    if mjd_utc < first:
        return col[0]
    if mjd_utc >= eop["mjd"][-1]:
        return col[-1]
    m = math.floor(mjd_utc)
    k, f = int(m - first), mjd_utc - m
    step = leap_step(m + 1) if name == "ut1_minus_utc" else 0.0
    return (1 - f) * col[k] + f * (col[k + 1] - step)


def date_of(mjd: float) -> dt.datetime:
    return dt.datetime.combine(MJD0, dt.time()) + dt.timedelta(days=mjd)


def instants(eop: dict) -> list[dt.datetime]:
    """Across the whole span: before it, the first row, 1980, 2025, the last
    observed day, a predicted day, the last row and after the end."""
    first, last = eop["mjd"][0], eop["mjd"][-1]
    observed = eop["mjd"][eop["observed"]][-1]
    assert first < observed < last, "the file should hold observed and predicted rows"
    days = [first - 400, first, first + 0.5, observed, observed + 0.25]
    days += [(observed + last) // 2 + 0.75, last - 0.5, last, last + 0.5, last + 90]
    return [date_of(d) for d in days] + [
        dt.datetime(1980, 6, 15, 6, 30),
        dt.datetime(2025, 3, 10, 18, 0, 7, 250000),
    ]


def build(times: list[dt.datetime]) -> tempyx.DateTimeArray:
    return tempyx.DateTimeArray(
        [
            tempyx.DateTime(
                t.year, t.month, t.day, t.hour, t.minute, t.second, t.microsecond * 1000
            )
            for t in times
        ]
    )


def test_earth_orientation_is_the_files_under_the_table_rule(eop):
    arr = build(instants(eop))
    mjds = arr.mjd_utc()
    for name in ("ut1_minus_utc", "px", "py"):
        got = getattr(arr, name)()
        want = [at(eop, name, m) for m in mjds]
        assert got == pytest.approx(want, abs=1e-12), name
    # On a row, the file's value itself; the first and last rows bound the table.
    rows = build([date_of(eop["mjd"][0]), date_of(eop["mjd"][-1])])
    assert rows.ut1_minus_utc() == [eop["ut1_minus_utc"][0], eop["ut1_minus_utc"][-1]]
    assert rows.px() == [eop["px"][0], eop["px"][-1]]
    assert rows.py() == [eop["py"][0], eop["py"][-1]]


def test_ut1_runs_on_through_every_leap_second_of_the_table(eop, leaps):
    """From 23:59:59 to the next 0h UTC, 2 s of UT1 pass on every leap day the
    table covers; at noon UT1-UTC is halfway to the next row less 1 s."""
    days = [jd - 2400000.5 for jd, _ in leaps if eop["mjd"][0] < jd - 2400000.5 <= eop["mjd"][-1]]
    assert days, "the table should cover leap seconds"
    times = []
    for mjd in days:
        times += [date_of(mjd) - dt.timedelta(seconds=1), date_of(mjd), date_of(mjd - 0.5)]
    arr = build(times)
    ut1, mjds = arr.ut1_minus_utc(), arr.mjd_utc()
    for i, mjd in enumerate(days):
        last, first, noon = 3 * i, 3 * i + 1, 3 * i + 2
        elapsed = (mjds[first] - mjds[last]) * 86400 + ut1[first] - ut1[last]
        assert elapsed == pytest.approx(2.0, abs=1e-4), date_of(mjd)
        k = int(mjd - eop["mjd"][0])
        halfway = (eop["ut1_minus_utc"][k - 1] + eop["ut1_minus_utc"][k] - 1) / 2
        assert ut1[noon] == pytest.approx(halfway, abs=1e-12), date_of(mjd)


def test_leap_seconds_are_the_files(leaps):
    cases = [dt.datetime(1971, 6, 1)]
    for jd, _ in leaps:
        day = date_of(jd - 2400000.5)
        cases += [day - dt.timedelta(microseconds=1), day, day + dt.timedelta(hours=12)]
    cases.append(dt.datetime(2040, 1, 1))
    arr = build(cases)
    # Each label takes the offset of its own UTC day: the last microsecond
    # before a leap second is still the old offset, although its Julian date
    # rounds to the next 0h.
    for t, got in zip(cases, arr.tai_minus_utc(), strict=True):
        midnight = dt.datetime.combine(t.date(), dt.time())
        earlier = [offset for start, offset in leaps if date_of(start - 2400000.5) <= midnight]
        assert got == (earlier[-1] if earlier else leaps[0][1]), t


def erfa_itrf_to_j2000(eop: dict, arr: tempyx.DateTimeArray, times) -> np.ndarray:
    """(pom00 . R3(gst94) . nutm80 . pmat76)^T at the file's x, y and UT1-UTC."""
    u1, u2 = erfa.dtf2d(
        "UTC",
        [t.year for t in times],
        [t.month for t in times],
        [t.day for t in times],
        [t.hour for t in times],
        [t.minute for t in times],
        [t.second + t.microsecond / 1e6 for t in times],
    )
    tt1, tt2 = erfa.taitt(*erfa.utctai(u1, u2))
    mjds = arr.mjd_utc()
    dut1 = np.array([at(eop, "ut1_minus_utc", m) for m in mjds])
    px = np.array([at(eop, "px", m) for m in mjds])
    py = np.array([at(eop, "py", m) for m in mjds])
    gst = erfa.gst94(u1, u2 + dut1 / 86400)
    spin = erfa.rz(gst, np.broadcast_to(np.eye(3), (len(times), 3, 3)))
    j2000_to_itrf = erfa.pom00(px * ARCSEC, py * ARCSEC, 0.0) @ spin @ erfa.nutm80(tt1, tt2)
    return np.swapaxes(j2000_to_itrf @ erfa.pmat76(tt1, tt2), -1, -2)


def rotation_angle_mas(a: np.ndarray, b: np.ndarray) -> np.ndarray:
    r = a @ np.swapaxes(b, -1, -2) - np.eye(3)
    norm = np.sqrt((r**2).sum(axis=(-1, -2)))
    return 2 * np.arcsin(norm / (2 * math.sqrt(2))) * MAS_PER_RAD


def test_itrf_to_j2000_agrees_with_the_erfa_chain_to_the_model_floor(eop):
    # Every ten minutes of the last observed day and of a predicted day, and
    # the instants across the span (on the table, not beyond it).
    observed = eop["mjd"][eop["observed"]][-1]
    predicted = (observed + eop["mjd"][-1]) // 2
    times = [date_of(d + k / 144) for d in (observed, predicted) for k in range(144)]
    times += [t for t in instants(eop) if eop["mjd"][0] <= (t - dt.datetime(1858, 11, 17)).days]
    times = [t for t in times if (t - dt.datetime(1858, 11, 17)).days <= eop["mjd"][-1]]
    arr = build(times)
    ours = np.array(arr.itrf_to_j2000())
    angle = rotation_angle_mas(ours, erfa_itrf_to_j2000(eop, arr, times))
    # The floor is tempyx's TEME convention (no 0.00264" sin(Omega) terms in
    # the equinox turn, up to 2.7 mas) and the nutation arguments (< 0.1 mas);
    # a table frozen at an end row is off by arcseconds.
    assert angle.max() < 5.0, (angle.max(), times[int(angle.argmax())])


def test_tables_give_the_spans_of_the_files(eop, leaps):
    """The first and last rows with UT1-UTC and both pole values, the last
    row flagged observed in both, the last leap second and the file's expiry
    ('File expires on 28 June 2027')."""
    expiry = re.search(
        r"File expires on:?\s+(\d{1,2}) ([A-Za-z]+) (\d{4})", Path(LEAP_FILE).read_text()
    )
    assert expiry, "the leap-second file should say when it expires"
    day, month, year = expiry.groups()
    mjd = eop["mjd"]
    observed = mjd[eop["observed"]][-1]
    last_jd, last_offset = leaps[-1]
    assert tempyx.tables() == {
        "earth_orientation_first": MJD0 + dt.timedelta(days=int(mjd[0])),
        "earth_orientation_last": MJD0 + dt.timedelta(days=int(mjd[-1])),
        "earth_orientation_last_observed": MJD0 + dt.timedelta(days=int(observed)),
        "earth_orientation_first_mjd": int(mjd[0]),
        "earth_orientation_last_mjd": int(mjd[-1]),
        "earth_orientation_last_observed_mjd": int(observed),
        "last_leap_second": MJD0 + dt.timedelta(days=int(last_jd - 2400000.5)),
        "tai_minus_utc": last_offset,
        "leap_seconds_expiry": dt.datetime.strptime(f"{day} {month} {year}", "%d %B %Y").date(),
    }
