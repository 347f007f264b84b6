#!/usr/bin/env python3
"""Measure how closely tempyx agrees with pyerfa, astropy and the IERS series.

Writes docs/accuracy.md (one table row per quantity: the largest difference,
the instant where it occurs and why the models differ there) and
docs/accuracy.png (the differences against time).

The instants are every UTC day from 1972-01-01 to 2030-12-31, once at 0h and
once at a time of day drawn from a fixed seed, so reruns give the same figures.

References:
* pyerfa (ERFA): Julian dates and TAI/TT (dtf2d, utctai, taitt, dat), GMST
  (gmst82), GAST (gst94), nutation (nutm80), precession (pmat76) and the
  ITRF -> J2000 chain built from them with pom00.
* The IERS finals.all series (Bulletin A columns) the built-in table was
  made from, data/iers/finals.all in this repository: UT1-UTC and polar
  motion.
* astropy with its bundled IERS-A table (the astropy-iers-data package, no
  download): UT1-UTC, polar motion, IAU 1982 GMST, IAU 1994 GAST, TEME -> ITRS
  and its default (IAU 2006/2000A) ITRS -> GCRS rotation.

Besides the installed tempyx (built-in tables), a tempyx built with tables
generated from astropy-iers-data's current IERS files is compared with astropy
from 1973 to today.  `make test-current` installs that build into
build/current/site; it runs here in a child interpreter (one process holds one
tempyx).  Without it the report leaves that curve out.

Needs tempyx installed, plus numpy, pyerfa and, for this tool only, matplotlib
and astropy (neither is a dependency of tempyx or of its tests):
    .venv/bin/python -m pip install astropy matplotlib
    make test-current                            # the build with current IERS data
    .venv/bin/python tools/accuracy_report.py
"""

from __future__ import annotations

import argparse
import datetime as dt
import importlib.metadata
import os
import subprocess
import sys
import tempfile
import warnings
from dataclasses import dataclass
from pathlib import Path

import erfa
import numpy as np

import tempyx

ROOT = Path(__file__).resolve().parent.parent
FIRST_DAY = dt.date(1972, 1, 1)
LAST_DAY = dt.date(2030, 12, 31)
TABLE_FIRST_MJD = 48743  # 1992-05-01, first row of the built-in Earth-orientation table
TABLE_LAST_MJD = 60278  # 2023-11-30, last row
SEED = 1972
ASTROPY_STRIDE = 7  # astropy's frame transforms are slow; every 7th instant is plenty

MAS_PER_RAD = 180 / np.pi * 3600e3
US_PER_DAY = 86400e6


# --------------------------------------------------------------------------- samples


@dataclass
class Samples:
    fields: np.ndarray  # (n, 7) int: year, month, day, hour, minute, second, nanosecond
    mjd_day: np.ndarray  # (n,) int MJD of the UTC day
    day_fraction: np.ndarray  # (n,) fraction of the day, as tempyx forms it
    before_leap: np.ndarray  # (n,) bool: the UTC day ends in a leap second
    in_table: np.ndarray  # (n,) bool: inside the built-in Earth-orientation table

    def text(self, i: int) -> str:
        y, mo, d, h, mi, s, _ = (int(v) for v in self.fields[i])
        return f"{y:04d}-{mo:02d}-{d:02d} {h:02d}:{mi:02d}:{s:02d}"


def make_samples() -> Samples:
    n_days = (LAST_DAY - FIRST_DAY).days + 1
    days = [FIRST_DAY + dt.timedelta(days=k) for k in range(n_days)]
    rng = np.random.default_rng(SEED)
    rows = []
    for day in days:
        rows.append((day.year, day.month, day.day, 0, 0, 0, 0))
        h, mi, s = rng.integers(0, [24, 60, 60])
        ns = rng.integers(0, 1_000_000_000)
        rows.append((day.year, day.month, day.day, h, mi, s, ns))
    fields = np.array(rows, dtype=np.int64)
    mjd0 = (FIRST_DAY - dt.date(1858, 11, 17)).days
    mjd_day = np.repeat(np.arange(mjd0, mjd0 + n_days), 2)
    day_fraction = (
        ((fields[:, 6] / 1e9 + fields[:, 5]) / 60 + fields[:, 4]) / 60 + fields[:, 3]
    ) / 24
    # A day ends in a leap second when TAI-UTC at 0h of the next day is larger.
    y, mo, d = fields[:, 0], fields[:, 1], fields[:, 2]
    next_days = [dt.date(*map(int, r)) + dt.timedelta(days=1) for r in fields[:, :3]]
    ny = np.array([t.year for t in next_days])
    nmo = np.array([t.month for t in next_days])
    nd = np.array([t.day for t in next_days])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", erfa.ErfaWarning)
        before_leap = erfa.dat(ny, nmo, nd, 0.0) > erfa.dat(y, mo, d, 0.0)
    # Interpolated between two rows: MJD 48743.0 up to 60278.0 inclusive.
    mjd = mjd_day + day_fraction
    in_table = (mjd >= TABLE_FIRST_MJD) & (mjd <= TABLE_LAST_MJD)
    return Samples(fields, mjd_day, day_fraction, before_leap, in_table)


def leap_day_fields() -> list[tuple[int, ...]]:
    """Calendar fields on every day since 1972 that ends in a leap second: each
    hour from 0h to 23h, then 23:59:59 and 0h of the next day."""
    changes = [(int(y), int(m)) for y, m, _ in erfa.leap_seconds.get() if y >= 1972]
    fields = []
    for y, m in changes[1:]:
        last = dt.date(y, m, 1) - dt.timedelta(days=1)
        fields += [(last.year, last.month, last.day, h, 0, 0, 0) for h in range(24)]
        fields += [(last.year, last.month, last.day, 23, 59, 59, 0), (y, m, 1, 0, 0, 0, 0)]
    return fields


LEAP_DAY_SAMPLES = 26  # per day: 24 hours, 23:59:59 and the next 0h


def leap_day_ut1(fields: list[tuple[int, ...]]) -> tuple[np.ndarray, np.ndarray]:
    """UT1 - UTC (s) and MJD (UTC) of the installed tempyx at the leap-day fields."""
    arr = tempyx.DateTimeArray([tempyx.DateTime(*f) for f in fields])
    return np.array(arr.ut1_minus_utc()), np.array(arr.mjd_utc())


# --------------------------------------------------------------------------- tempyx


def tempyx_values(s: Samples) -> dict[str, np.ndarray]:
    arr = tempyx.DateTimeArray([tempyx.DateTime(*map(int, row)) for row in s.fields])
    out = {
        name: np.array(getattr(arr, name)())
        for name in [
            "jd_utc",
            "jd_ut1",
            "jd_tai",
            "jd_tt",
            "mjd_utc",
            "gmst",
            "gast",
            "px",
            "py",
            "tai_minus_utc",
            "ut1_minus_utc",
        ]
    }
    for name in [
        "itrf_to_j2000",
        "gtod_to_itrf",
        "teme_to_gtod",
        "tod_to_teme",
        "mod_to_tod",
        "j2000_to_mod",
    ]:
        out[name] = np.array(getattr(arr, name)())
    return out


def current_build_values(site: Path, s: Samples, idx: np.ndarray) -> dict | None:
    """ITRF -> J2000 at the instants idx from the tempyx installed in site (a
    build with tables from current IERS files), computed in a child
    interpreter with site first on its path; None when site holds no build."""
    if not any(site.glob("tempyx*.so")):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "current.npz"
        env = dict(os.environ, PYTHONPATH=str(site))
        subprocess.run([sys.executable, __file__, "--dump-current", str(out)], env=env, check=True)
        with np.load(out) as data:
            values = {k: data[k] for k in data.files}
    assert len(values["itrf_to_j2000"]) == len(idx)
    return values


def dump_current(out: Path) -> None:
    """The child's side of current_build_values."""
    site = Path(os.environ["PYTHONPATH"]).resolve()
    assert Path(tempyx.__file__).resolve().is_relative_to(site), tempyx.__file__
    s = make_samples()
    idx = np.arange(0, len(s.fields), ASTROPY_STRIDE)
    arr = tempyx.DateTimeArray([tempyx.DateTime(*map(int, row)) for row in s.fields[idx]])
    leap_ut1, _ = leap_day_ut1(leap_day_fields())
    np.savez(out, itrf_to_j2000=np.array(arr.itrf_to_j2000()), leap_ut1=leap_ut1)


# --------------------------------------------------------------------------- IERS file


def read_finals(path: Path) -> dict[str, np.ndarray]:
    """Daily values of finals.all: MJD; Bulletin A x and y (arcsec), UT1-UTC (s),
    dPsi and dEps (mas, the observed celestial pole offsets from IAU 1980); the
    Bulletin B x, y and UT1-UTC where the file has them (NaN elsewhere)."""
    columns = {  # name: 0-based slice of the fixed-column line
        "x": (18, 27),
        "y": (37, 46),
        "dut1": (58, 68),
        "dpsi": (97, 106),
        "deps": (116, 125),
        "x_b": (134, 144),
        "y_b": (144, 154),
        "dut1_b": (154, 165),
    }
    rows: dict[str, list[float]] = {k: [] for k in ["mjd", *columns]}
    for line in path.read_text().splitlines():
        if len(line) < 68 or not line[58:68].strip() or not line[18:27].strip():
            continue
        rows["mjd"].append(float(line[7:15]))
        for name, (a, b) in columns.items():
            text = line[a:b].strip()
            rows[name].append(float(text) if text else np.nan)
    return {k: np.array(v) for k, v in rows.items()}


def finals_at(
    finals: dict[str, np.ndarray], s: Samples, bulletin: str = ""
) -> dict[str, np.ndarray]:
    """The file's values at the samples: linear interpolation on the UTC day,
    with UT1-UTC interpolated as UT1-TAI (continuous across leap seconds) and
    the instant's own TAI-UTC added back.  NaN outside the file.  bulletin ""
    reads the Bulletin A columns, "_b" the Bulletin B ones."""
    mjd = s.mjd_day + s.day_fraction
    inside = (mjd >= finals["mjd"][0]) & (mjd <= finals["mjd"][-1])
    fy, fm, fd, _ = erfa.jd2cal(2400000.5, finals["mjd"])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", erfa.ErfaWarning)
        dat_rows = erfa.dat(fy, fm, fd, 0.0)
        dat_samples = erfa.dat(s.fields[:, 0], s.fields[:, 1], s.fields[:, 2], s.day_fraction)
    ut1_tai = np.interp(mjd, finals["mjd"], finals["dut1" + bulletin] - dat_rows)
    out = {
        "ut1_minus_utc": ut1_tai + dat_samples,
        "px": np.interp(mjd, finals["mjd"], finals["x" + bulletin]),
        "py": np.interp(mjd, finals["mjd"], finals["y" + bulletin]),
    }
    for v in out.values():
        v[~inside] = np.nan
    return out


# --------------------------------------------------------------------------- ERFA


def utc_two_part(s: Samples) -> tuple[np.ndarray, np.ndarray]:
    f = s.fields
    seconds = f[:, 5] + f[:, 6] / 1e9
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", erfa.ErfaWarning)
        return erfa.dtf2d("UTC", f[:, 0], f[:, 1], f[:, 2], f[:, 3], f[:, 4], seconds)


def rotation_angle(a: np.ndarray, b: np.ndarray) -> np.ndarray:
    """Angle (rad) of the rotation a @ b.T, accurate for small angles."""
    r = a @ np.swapaxes(b, -1, -2) - np.eye(3)
    norm = np.sqrt((r**2).sum(axis=(-1, -2)))
    return 2 * np.arcsin(np.minimum(norm / (2 * np.sqrt(2)), 1.0))


def wrapped(angle: np.ndarray) -> np.ndarray:
    return np.remainder(angle + np.pi, 2 * np.pi) - np.pi


def erfa_values(s: Samples, tx: dict[str, np.ndarray], finals: dict) -> dict[str, np.ndarray]:
    u1, u2 = utc_two_part(s)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", erfa.ErfaWarning)
        a1, a2 = erfa.utctai(u1, u2)
        t1, t2 = erfa.taitt(a1, a2)
        dat = erfa.dat(s.fields[:, 0], s.fields[:, 1], s.fields[:, 2], s.day_fraction)
    # UT1 from tempyx's own UT1-UTC, kept in two parts, so that the sidereal
    # time and the chain compare models and not Earth-orientation data.
    ut1a, ut1b = s.mjd_day + 2400000.5, s.day_fraction + tx["ut1_minus_utc"] / 86400
    gmst = erfa.gmst82(ut1a, ut1b)
    gast = erfa.gst94(ut1a, ut1b)
    nut = erfa.nutm80(t1, t2)
    prec = erfa.pmat76(t1, t2)
    arcsec = np.pi / 180 / 3600

    def chain(xp, yp, gst):
        spin = erfa.rz(gst, np.broadcast_to(np.eye(3), (len(gst), 3, 3)))
        j2000_to_itrf = erfa.pom00(xp * arcsec, yp * arcsec, 0.0) @ spin @ nut @ prec
        return np.swapaxes(j2000_to_itrf, -1, -2)

    out = {
        "jd_utc": (u1, u2),
        "jd_tt": (t1, t2),
        "jd_tai": (a1, a2),
        "tai_minus_utc": dat,
        "gmst": gmst,
        "gast": gast,
        "mod_to_tod": nut,
        "j2000_to_mod": prec,
        "itrf_to_j2000": chain(tx["px"], tx["py"], gast),
    }
    # The same chain with the IERS file's Earth orientation instead of tempyx's.
    ref = finals_at(finals, s)
    ut1b_file = s.day_fraction + ref["ut1_minus_utc"] / 86400
    with np.errstate(invalid="ignore"):  # NaN outside the file
        gst_file = erfa.gst94(ut1a, ut1b_file)
    out["itrf_to_j2000_file_eop"] = chain(ref["px"], ref["py"], gst_file)
    return out


def argument_offsets() -> dict[str, float]:
    """Largest differences (arcsec) over 1972-2030 between the nutation series'
    fundamental arguments as tempyx forms them (its documented expressions) and
    the IAU 1980 polynomials of ERFA's nut80."""
    t = np.linspace(-0.29, 0.31, 601)  # Julian centuries of TT from J2000
    d, turn = 36525 * t, 1296000.0
    ours = {
        "l": (0.374897 + 0.03629164709 * d) * turn,
        "l′": (0.993126 + 0.0027377785 * d) * turn,
        "F": 335779.526232
        + 1739527262.8478 * t
        - 12.7512 * t**2
        - 0.001037 * t**3
        + 0.00000417 * t**4,
        "D": 1072260.70369
        + 1602961601.209 * t
        - 6.3706 * t**2
        + 0.00693 * t**3
        - 0.00003169 * t**4,
        "Ω": 450160.398036 - 6962890.5431 * t + 7.4722 * t**2 + 0.007702 * t**3 - 0.00005939 * t**4,
    }
    erfa_nut80 = {
        "l": 485866.733 + (715922.633 + (31.310 + 0.064 * t) * t) * t + 1325 * turn * t,
        "l′": 1287099.804 + (1292581.224 + (-0.577 - 0.012 * t) * t) * t + 99 * turn * t,
        "F": 335778.877 + (295263.137 + (-13.257 + 0.011 * t) * t) * t + 1342 * turn * t,
        "D": 1072261.307 + (1105601.328 + (-6.891 + 0.019 * t) * t) * t + 1236 * turn * t,
        "Ω": 450160.280 + (-482890.539 + (7.455 + 0.008 * t) * t) * t - 5 * turn * t,
    }
    return {k: float(np.max(np.abs(ours[k] - erfa_nut80[k]))) for k in ours}


# --------------------------------------------------------------------------- astropy


def astropy_values(s: Samples, idx: np.ndarray) -> dict[str, np.ndarray]:
    import astropy
    import astropy.units as u
    from astropy.coordinates import GCRS, ITRS, TEME, CartesianRepresentation
    from astropy.time import Time
    from astropy.utils import iers

    iers.conf.auto_download = False  # the bundled IERS-A table, no network
    iers.conf.iers_degraded_accuracy = "ignore"  # beyond the table: its end values
    u1, u2 = utc_two_part(s)
    t = Time(u1[idx], u2[idx], format="jd", scale="utc")
    table = iers.earth_orientation_table.get()
    pm_x, pm_y = table.pm_xy(t.jd1, t.jd2)
    eye = np.eye(3)

    def matrix(make_source, make_target):
        columns = []
        for k in range(3):
            v = np.broadcast_to(eye[k], (len(t), 3)).T * u.km
            c = make_source(CartesianRepresentation(v)).transform_to(make_target())
            columns.append(c.cartesian.xyz.to_value(u.km))
        return np.moveaxis(np.stack(columns, axis=-1), 1, 0)  # (n, 3, 3)

    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        out = {
            "version": astropy.__version__,
            "table": Path(table.meta.get("data_path", "bundled IERS-A")).name,
            "table_mjd": (float(table["MJD"][0].value), float(table["MJD"][-1].value)),
            "tt": (t.tt.jd1, t.tt.jd2),
            "ut1_minus_utc": np.asarray(t.delta_ut1_utc),
            "px": pm_x.to_value(u.arcsec),
            "py": pm_y.to_value(u.arcsec),
            "gmst": t.sidereal_time("mean", "greenwich", model="IAU1982").to_value(u.rad),
            "gast": t.sidereal_time("apparent", "greenwich", model="IAU1994").to_value(u.rad),
            "teme_to_itrf": matrix(lambda r: TEME(r, obstime=t), lambda: ITRS(obstime=t)),
            "itrf_to_gcrs": matrix(lambda r: ITRS(r, obstime=t), lambda: GCRS(obstime=t)),
        }
    return out


def astropy_leap_days(fields: list[tuple[int, ...]]) -> dict[str, np.ndarray]:
    """astropy's UT1 - UTC (s) at the leap-day fields, and the UT1 that passes
    from 23:59:59 to the next 0h on each day (s)."""
    from astropy.time import Time
    from astropy.utils import iers

    iers.conf.auto_download = False
    iers.conf.iers_degraded_accuracy = "ignore"
    text = [
        f"{y:04d}-{mo:02d}-{d:02d}T{h:02d}:{mi:02d}:{se:02d}" for y, mo, d, h, mi, se, _ in fields
    ]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        t = Time(text, scale="utc")
        ut1 = t.ut1
        dut1 = np.asarray(t.delta_ut1_utc)
    last = np.arange(24, len(fields), LEAP_DAY_SAMPLES)
    first = last + 1
    elapsed = ((ut1[first].jd1 - ut1[last].jd1) + (ut1[first].jd2 - ut1[last].jd2)) * 86400
    return {"ut1_minus_utc": dut1, "elapsed": elapsed}


def leap_day_rows(ap: dict, current: dict | None) -> list[tuple[str, ...]]:
    """One row per day that ends in a leap second, inside astropy's table: the
    largest |UT1 - UTC| difference from astropy over the day (0h to 23:59:59)
    and the UT1 elapsed from 23:59:59 to the next 0h, for the installed tempyx
    (built-in tables: only the days inside its table) and the build with
    current IERS data."""
    fields = leap_day_fields()
    mine, mjd = leap_day_ut1(fields)
    theirs = ap["leap_days"]
    a_first, a_last = ap["table_mjd"]
    rows = []
    for k in range(len(fields) // LEAP_DAY_SAMPLES):
        day = slice(k * LEAP_DAY_SAMPLES, k * LEAP_DAY_SAMPLES + 25)
        last, first = k * LEAP_DAY_SAMPLES + 24, k * LEAP_DAY_SAMPLES + 25
        if not (a_first < mjd[day.start] and mjd[first] <= a_last):
            continue
        y, m, d = fields[day.start][:3]
        cells = [f"{y:04d}-{m:02d}-{d:02d}"]
        builds = [(mine, TABLE_FIRST_MJD < mjd[day.start] and mjd[first] <= TABLE_LAST_MJD)]
        if current is not None:
            builds.append((current["leap_ut1"], True))
        for values, covered in builds:
            if not covered:
                cells += ["outside the table", "—"]
                continue
            diff = np.abs(values[day] - theirs["ut1_minus_utc"][day]).max()
            # The labels are 1 s apart exactly (their Julian dates only to 40 µs).
            elapsed = 1 + values[first] - values[last]
            cells += [f"{diff * 1e6:.1f} µs", f"{elapsed:.6f} s"]
        cells.append(f"{theirs['elapsed'][k]:.6f} s")
        rows.append(tuple(cells))
    return rows


def leap_day_section(context: dict) -> list[str]:
    """The table of the days that end in a leap second."""
    current = context["current"] is not None
    head = "| Day | built-in tables: largest UT1 − UTC difference | UT1 from 23:59:59 to 0h "
    rule = "|---|---|---|"
    if current:
        head += "| current IERS data: largest difference | UT1 from 23:59:59 to 0h "
        rule += "---|---|"
    head += "| astropy: UT1 from 23:59:59 to 0h |"
    rule += "---|"
    lines = [
        "## Days that end in a leap second",
        "",
        "UTC steps back by 1 s at a leap second, UT1 runs on: from 23:59:59 to the next 0h",
        "the labels move by one second but two pass.  tempyx interpolates UT1 − UTC on",
        "such a day towards the next row less the step, so that the step falls where UTC",
        "steps; astropy does the same.  Every day since 1972 that ends in a leap second",
        "and lies inside astropy's table, sampled each hour from 0h to 23h, at 23:59:59",
        "and at the next 0h; the difference is the largest over the day, and the UT1",
        "that passes from 23:59:59 to 0h is 1 s of labels plus the change of UT1 − UTC.",
        "tempyx reads the Bulletin A columns (the built-in table, and the build with",
        "current IERS data from astropy's own `finals2000A.all`), astropy prefers the",
        "file's Bulletin B columns where they exist: the differences are those between",
        "the bulletins, as on any other day (see UT1 − UTC above).  Interpolating",
        "straight across the step instead would put UT1 up to a second off late on",
        "these days.",
        "",
        head,
        rule,
    ]
    lines += ["| " + " | ".join(r) + " |" for r in context["leap_days"]]
    return [*lines, ""]


# --------------------------------------------------------------------------- report


@dataclass
class Row:
    quantity: str
    reference: str
    span: str
    largest: str
    where: str
    why: str


def largest(diff: np.ndarray, mask: np.ndarray, s: Samples, idx=None) -> tuple[float, str]:
    d = np.where(mask & np.isfinite(diff), np.abs(diff), -1.0)
    i = int(np.argmax(d))
    return float(d[i]), s.text(int(i if idx is None else idx[i]))


def fmt(value: float, unit: str) -> str:
    if value == 0:
        return f"0 {unit}"
    return f"{value:.3g} {unit}"


def build(finals_path: Path, current_site: Path) -> tuple[list[Row], dict, dict]:
    s = make_samples()
    tx = tempyx_values(s)
    finals = read_finals(finals_path)
    ef = erfa_values(s, tx, finals)
    ref = finals_at(finals, s)
    ref_b = finals_at(finals, s, "_b")
    idx = np.arange(0, len(s.fields), ASTROPY_STRIDE)
    ap = astropy_values(s, idx)
    ap["leap_days"] = astropy_leap_days(leap_day_fields())

    every = np.ones(len(s.fields), bool)
    ordinary = ~s.before_leap
    table_ordinary = s.in_table & ordinary
    outside_file = ~s.in_table & np.isfinite(ref["ut1_minus_utc"])
    rows: list[Row] = []
    series: dict[str, tuple[np.ndarray, np.ndarray]] = {}
    year = s.fields[:, 0] + (s.fields[:, 1] - 0.5) / 12
    span_all = "1972–2030"
    span_table = "1992-05-01 – 2023-11-30"

    # Julian dates.  Differences of two-part dates, formed without losing digits.
    def jd_diff(single, two):
        return ((single - two[0]) - two[1]) * US_PER_DAY

    d_utc = jd_diff(tx["jd_utc"], ef["jd_utc"])
    v, w = largest(d_utc, ordinary, s)
    jd_utc_us = v
    v_leap, w_leap = largest(d_utc, s.before_leap, s)
    n_leap = len(set(s.mjd_day[s.before_leap]))
    rows.append(
        Row(
            "JD (UTC)",
            "erfa.dtf2d",
            span_all,
            fmt(v, "µs"),
            w,
            "Rounding of one double Julian date (its spacing near 2.45e6 days is 40 µs). "
            f"On the {n_leap} days that end in a leap second ERFA's UTC quasi-JD spreads the day "
            f"over 86401 s, so there the two differ by up to {v_leap / 1e6:.3f} s ({w_leap}); "
            "both name the same instant, as the TT row shows.",
        )
    )
    d_tt = jd_diff(tx["jd_tt"], ef["jd_tt"])
    d_tai = jd_diff(tx["jd_tai"], ef["jd_tai"])
    d_ttai = np.maximum(np.abs(d_tt), np.abs(d_tai))
    v, w = largest(d_ttai, every, s)
    jd_tt_us = v
    d_tt_ap = jd_diff(tx["jd_tt"][idx], ap["tt"])
    va, _ = largest(d_tt_ap, np.ones(len(idx), bool), s, idx)
    rows.append(
        Row(
            "JD (TAI), JD (TT)",
            "erfa.utctai, erfa.taitt; astropy Time.tt",
            span_all,
            f"{fmt(v, 'µs')} (astropy {fmt(va, 'µs')})",
            w,
            "Rounding: tempyx forms JD(TAI) = JD(UTC) + (TAI − UTC)/86400 and JD(TT) = "
            "JD(TAI) + 32.184/86400 in single doubles, each sum rounded to the 40 µs spacing.  "
            "The offsets themselves agree exactly (the same leap-second table).",
        )
    )
    series["JD (UTC), µs"] = (year[ordinary], np.abs(d_utc[ordinary]))
    series["JD (TT), µs"] = (year, np.abs(d_tt))
    d_dat = tx["tai_minus_utc"] - ef["tai_minus_utc"]
    v, w = largest(d_dat, every, s)
    rows.append(
        Row(
            "TAI − UTC",
            "erfa.dat",
            span_all,
            fmt(v, "s"),
            w if v else "—",
            "Same 28-row leap-second table (1972-01-01 to 2017-01-01); no leap second "
            "has been announced since, and both give 37 s after 2017.",
        )
    )

    # Earth orientation against the IERS file.
    d_ut1 = tx["ut1_minus_utc"] - ref["ut1_minus_utc"]
    v, w = largest(d_ut1, s.in_table, s)
    v_leap, w_leap = largest(d_ut1, s.in_table & s.before_leap, s)
    vb, wb = largest(tx["ut1_minus_utc"] - ref_b["ut1_minus_utc"], table_ordinary, s)
    ve, we = largest(d_ut1, table_ordinary & (s.mjd_day < TABLE_LAST_MJD - 1), s)
    context_leap = (v_leap, w_leap)
    rows.append(
        Row(
            "UT1 − UTC, inside the table",
            "finals.all Bulletin A",
            span_table,
            fmt(v * 1e6, "µs"),
            w,
            "Table values are the file's rounded to 1 µs and interpolated linearly on the UTC "
            "day, as the reference is.  The largest is at the last row, 2023-11-30, which "
            f"keeps an earlier edition's value; before 2023-11-29 up to {ve * 1e6:.2f} µs "
            f"({we}).  "
            "On the days that end in a leap second tempyx interpolates towards the next row "
            "less the 1 s step, as the reference does through UT1 − TAI: there up to "
            f"{v_leap * 1e6:.2f} µs ({w_leap}).  "
            f"Against the final Bulletin B values: up to {vb * 1e3:.2f} ms ({wb}).",
        )
    )
    series["UT1 − UTC, ms"] = (year, np.abs(d_ut1) * 1e3)
    v, w = largest(d_ut1, outside_file, s)
    first_file = dt.date(1858, 11, 17) + dt.timedelta(days=int(finals["mjd"][0]))
    last_file = dt.date(1858, 11, 17) + dt.timedelta(days=int(finals["mjd"][-1]))
    rows.append(
        Row(
            "UT1 − UTC, outside the table",
            "finals.all Bulletin A (incl. predictions)",
            f"{first_file} – 1992-04-30, 2023-12-01 – {last_file}",
            fmt(v, "s"),
            w,
            "Outside 1992-05-01 – 2023-11-30 tempyx holds the nearest end row's value; the "
            "Earth's rotation has drifted since.  Before 1973-01-02 and after the file's last "
            "row there is no reference.",
        )
    )
    d_pm = np.maximum(np.abs(tx["px"] - ref["px"]), np.abs(tx["py"] - ref["py"]))
    v, w = largest(d_pm, s.in_table, s)
    vo, wo = largest(d_pm, outside_file, s)
    d_pm_b = np.maximum(np.abs(tx["px"] - ref_b["px"]), np.abs(tx["py"] - ref_b["py"]))
    vb, wb = largest(d_pm_b, s.in_table, s)
    rows.append(
        Row(
            "Polar motion x, y",
            "finals.all Bulletin A",
            span_table,
            fmt(v * 1e6, "µas"),
            w,
            "Rounding of the table to 10 µas; linear interpolation in both.  Outside the table "
            f"the nearest end row stands, up to {vo:.3f}″ off ({wo}).  Against the final "
            f"Bulletin B values: up to {vb * 1e3:.1f} mas ({wb}), the early rapid values of "
            "the 1990s being the furthest from the final ones.",
        )
    )
    series["polar motion x, y, mas"] = (year, d_pm * 1e3)

    # astropy's Earth orientation (its bundled IERS-A table).
    ap_mask = s.in_table[idx]
    d = tx["ut1_minus_utc"][idx] - ap["ut1_minus_utc"]
    v, w = largest(d, ap_mask, s, idx)
    d2 = np.maximum(np.abs(tx["px"][idx] - ap["px"]), np.abs(tx["py"][idx] - ap["py"]))
    v2, w2 = largest(d2, ap_mask, s, idx)
    rows.append(
        Row(
            "UT1 − UTC; x, y",
            f"astropy {ap['version']} ({ap['table']})",
            span_table,
            f"{fmt(v * 1e6, 'µs')}; {fmt(v2 * 1e3, 'mas')}",
            f"{w}; {w2}",
            "astropy takes the Bulletin B (final) values where its file has them and Bulletin A "
            "elsewhere, while the built-in table holds Bulletin A throughout: the differences "
            "are those between the two bulletins, not model differences.",
        )
    )

    # Sidereal time.
    d = wrapped(tx["gmst"] - ef["gmst"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(
        Row(
            "GMST",
            "erfa.gmst82 at tempyx's UT1",
            span_all,
            fmt(v, "mas"),
            w,
            "Same IAU 1982 expression.  tempyx evaluates it from one double JD(UT1), formed "
            "by two rounded sums (up to 40 µs of time, 0.6 mas of rotation); ERFA keeps the "
            "date in two parts.",
        )
    )
    series["GMST"] = (year, np.abs(d))
    d = wrapped(tx["gast"] - ef["gast"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(
        Row(
            "GAST",
            "erfa.gst94 at tempyx's UT1",
            span_all,
            fmt(v, "mas"),
            w,
            "Same equation of the equinoxes (IAU 1994, with the 0.00264″ sin Ω and "
            "0.000063″ sin 2Ω terms).  tempyx evaluates nutation at TT, ERFA's gst94 at UT1 "
            "(69 s apart), and their Ω polynomials differ slightly; the JD rounding of the "
            "GMST row adds to it.",
        )
    )
    series["GAST"] = (year, np.abs(d))
    d = wrapped(tx["gmst"][idx] - ap["gmst"]) * MAS_PER_RAD
    v, w = largest(d, ap_mask, s, idx)
    d2 = wrapped(tx["gast"][idx] - ap["gast"]) * MAS_PER_RAD
    v2, w2 = largest(d2, ap_mask, s, idx)
    rows.append(
        Row(
            "GMST; GAST",
            "astropy sidereal_time, models IAU1982 and IAU1994",
            span_table,
            f"{fmt(v, 'mas')}; {fmt(v2, 'mas')}",
            f"{w}; {w2}",
            "Same models through ERFA, but at astropy's own UT1 − UTC: 1 µs of UT1 is "
            "0.015 mas of rotation, so this row is the UT1 − UTC row in angle.",
        )
    )

    # Nutation, precession and the whole chain, as rotation angles.
    d = rotation_angle(tx["mod_to_tod"], ef["mod_to_tod"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(
        Row(
            "Nutation matrix (MOD → TOD)",
            "erfa.nutm80",
            span_all,
            fmt(v * 1e3, "µas"),
            w,
            "Same 106-term IAU 1980 series and amplitudes; the fundamental arguments differ.  "
            "tempyx forms the mean anomalies l and l′ from linear expressions in days "
            "(2π·(0.374897 + 0.03629164709 d), 2π·(0.993126 + 0.0027377785 d)), ERFA from the "
            "IAU 1980 polynomials; over 1972–2030 they differ by up to "
            + ", ".join(f"{k} {v:.2g}″" for k, v in argument_offsets().items())
            + ".  l′ (8–9″ apart) times the 1.43″ annual term gives most of it.  Neither "
            "applies the IERS celestial pole offsets (see below).",
        )
    )
    series["nutation matrix"] = (year, d)
    d = rotation_angle(tx["j2000_to_mod"], ef["j2000_to_mod"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(
        Row(
            "Precession matrix (J2000 → MOD)",
            "erfa.pmat76",
            span_all,
            fmt(v * 1e3, "µas"),
            w,
            "Same IAU 1976 angles ζ, z, θ and the same product R3(−z)·R2(θ)·R3(−ζ); rounding only.",
        )
    )
    series["precession matrix"] = (year, d)
    d = rotation_angle(tx["itrf_to_j2000"], ef["itrf_to_j2000"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(
        Row(
            "ITRF → J2000 matrix",
            "ERFA chain (pom00 · R3(gst94) · nutm80 · pmat76)ᵀ with tempyx's x, y and UT1",
            span_all,
            fmt(v, "mas"),
            w,
            "Dominated by the equation of the equinoxes: tempyx's TOD → TEME turn is Δψ·cos ε̄ "
            "alone (the TEME convention), without GAST's 0.00264″ sin Ω + 0.000063″ sin 2Ω, "
            "which reach 2.7 mas.  The polar-motion order (tempyx R2(−x)·R1(−y), ERFA "
            "R1(−y)·R2(−x)) differs by x·y, below 1 µas.",
        )
    )
    series["ITRF → J2000 matrix"] = (year, d)
    d = rotation_angle(tx["itrf_to_j2000"], ef["itrf_to_j2000_file_eop"]) * MAS_PER_RAD
    v, w = largest(d, s.in_table, s)
    vo, wo = largest(d, outside_file, s)
    vl, wl = largest(d, s.in_table & s.before_leap, s)
    rows.append(
        Row(
            "ITRF → J2000 matrix, with the IERS file's x, y, UT1 − UTC",
            "the same ERFA chain",
            span_table,
            fmt(v, "mas"),
            w,
            "Inside the table the model difference above dominates.  Outside it the frozen end "
            f"row of UT1 − UTC and x, y costs up to {vo / 1e3:.1f}″ ({wo}).  On the days that "
            f"end in a leap second up to {fmt(vl, 'mas')} ({wl}), as on any other day.",
        )
    )
    teme_to_itrf = tx["gtod_to_itrf"] @ tx["teme_to_gtod"]
    d = rotation_angle(teme_to_itrf[idx], ap["teme_to_itrf"]) * MAS_PER_RAD
    v, w = largest(d, ap_mask, s, idx)
    rows.append(
        Row(
            "TEME → ITRF matrix",
            "astropy TEME → ITRS",
            span_table,
            fmt(v, "mas"),
            w,
            "Same construction (IAU 1982 GMST and polar motion) at astropy's own x, y and "
            "UT1 − UTC: the difference is the Earth-orientation data (see the astropy row "
            "above).",
        )
    )
    d = rotation_angle(tx["itrf_to_j2000"][idx], ap["itrf_to_gcrs"]) * MAS_PER_RAD
    v, w = largest(d, ap_mask, s, idx)
    rows.append(
        Row(
            "ITRF → J2000 against ITRS → GCRS",
            "astropy default (IAU 2006/2000A, CIO based)",
            span_table,
            fmt(v, "mas"),
            w,
            "Different frames and models: GCRS differs from J2000 by the frame bias "
            "(about 23 mas), IAU 2006/2000A precession-nutation plus the IERS pole offsets "
            "dX, dY that astropy applies differ from IAU 1976/1980 by tens of mas, and "
            "astropy uses its own Earth-orientation table.  Use this row as the size of "
            "what the IAU 1980 frames leave out, not as an error of tempyx.",
        )
    )
    series["ITRF → J2000 vs ITRS → GCRS"] = (year[idx], d)

    # The same against a build with current IERS data, from astropy's first row to today.
    today = dt.datetime.now(dt.UTC).date()
    to_today = (s.mjd_day[idx] >= ap["table_mjd"][0]) & (
        s.mjd_day[idx] <= (today - dt.date(1858, 11, 17)).days
    )
    stretches = {
        "1973–1992": to_today & (s.mjd_day[idx] < TABLE_FIRST_MJD),
        "1992–2023": to_today & s.in_table[idx],
        f"2023–{today.year}": to_today & (s.mjd_day[idx] > TABLE_LAST_MJD),
    }
    current = {"iers_data": importlib.metadata.version("astropy-iers-data"), "today": today}
    builds = {"built-in tables": d}
    cur = current_build_values(current_site, s, idx)
    if cur is not None:
        d_cur = rotation_angle(cur["itrf_to_j2000"], ap["itrf_to_gcrs"]) * MAS_PER_RAD
        builds["current IERS data"] = d_cur
        series["ITRF → J2000 vs ITRS → GCRS, current IERS build"] = (
            year[idx][to_today],
            d_cur[to_today],
        )
    why = {
        "built-in tables": "The row above from the first row of astropy's IERS-A table to "
        "today, by stretch: outside 1992-05-01 – 2023-11-30 the built-in tables hold an end "
        "row, and the Earth has turned on.",
        "current IERS data": "The same for tempyx built with tables generated from "
        "astropy-iers-data's finals2000A.all and Leap_Second.dat (`make test-current`): "
        "only the model and frame differences of the row above remain, in every stretch.",
    }
    for label, angles in builds.items():
        worst = {k: largest(angles, m, s, idx) for k, m in stretches.items()}
        current[label] = worst
        rows.append(
            Row(
                f"ITRF → J2000 against ITRS → GCRS, {label}",
                f"astropy default, astropy-iers-data {current['iers_data']}",
                f"{s.text(int(idx[to_today][0]))[:10]} – {today}",
                "; ".join(f"{k}: {fmt(v, 'mas')}" for k, (v, _) in worst.items()),
                "; ".join(w for _, w in worst.values()),
                why[label],
            )
        )

    span = (finals["mjd"] >= TABLE_FIRST_MJD) & (finals["mjd"] <= TABLE_LAST_MJD)
    dpsi, deps = finals["dpsi"][span], finals["deps"][span]
    eps = 0.4090928  # mean obliquity, rad: dpsi moves the pole by dpsi * sin(eps)
    pole = (
        np.nanmax(np.abs(dpsi)),
        np.nanmax(np.abs(deps)),
        np.nanmax(np.hypot(dpsi * np.sin(eps), deps)),
    )
    mjd = s.mjd_day + s.day_fraction
    before = largest(d_ut1, outside_file & (mjd < TABLE_FIRST_MJD), s)
    after = largest(d_ut1, outside_file & (mjd > TABLE_LAST_MJD), s)
    leap_days_in_table = len(set(s.mjd_day[s.before_leap & s.in_table]))
    context = {
        "pole_offset_mas": pole,
        "jd_utc_us": jd_utc_us,
        "jd_tt_us": jd_tt_us,
        "leap": context_leap,
        "leap_days": leap_day_rows(ap, cur),
        "leap_days_in_table": leap_days_in_table,
        "ut1_before": before,
        "ut1_after": after,
        "astropy": ap,
        "samples": len(s.fields),
        "astropy_samples": len(idx),
        "finals_span": (str(first_file), str(last_file)),
        "year": year,
        "in_table": s.in_table,
        "current": current if cur is not None else None,
        "iers_data": current["iers_data"],
    }
    return rows, series, context


def write_plot(series: dict, context: dict, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    groups = [
        (
            "Julian dates against ERFA (µs; JD(UTC) on days without a leap second)",
            ["JD (UTC), µs", "JD (TT), µs"],
        ),
        (
            "Earth orientation against IERS finals.all, Bulletin A",
            ["UT1 − UTC, ms", "polar motion x, y, mas"],
        ),
        (
            "Angles against ERFA (mas)",
            ["GMST", "GAST", "ITRF → J2000 matrix", "nutation matrix", "precession matrix"],
        ),
        (
            "Against astropy's default ITRS → GCRS (IAU 2006/2000A, frame bias; mas)",
            [
                "ITRF → J2000 vs ITRS → GCRS",
                "ITRF → J2000 vs ITRS → GCRS, current IERS build",
            ],
        ),
    ]
    fig, axes = plt.subplots(len(groups), 1, figsize=(11, 12), sharex=True)
    for ax, (title, names) in zip(axes, groups, strict=True):
        for name in names:
            if name not in series:
                continue
            x, y = series[name]
            y = np.where(y > 0, y, np.nan)
            ax.semilogy(x, y, ".", markersize=1.5, label=name)
        ax.axvspan(1992 + 4 / 12, 2023 + 11 / 12, color="0.92", zorder=-1)
        ax.set_title(title, fontsize=10)
        ax.legend(fontsize=8, markerscale=6, loc="upper left", bbox_to_anchor=(1.01, 1.0))
        ax.grid(True, which="major", alpha=0.3)
    axes[-1].set_xlabel("year (UTC); shaded: span of the built-in Earth-orientation table")
    fig.suptitle("tempyx: absolute differences from the references")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def current_reading(context: dict) -> list[str]:
    """The bullet on the build with current IERS data, when it was measured."""
    cur = context["current"]
    if not cur:
        return []

    def stretches(label: str) -> str:
        return ", ".join(f"{k} {v:.3g} mas" for k, (v, _) in cur[label].items())

    return [
        "- Against astropy's ITRS → GCRS with the same current IERS data, from 1973 to",
        f"  {cur['today']}, the largest differences by stretch are, with the built-in tables,",
        f"  {stretches('built-in tables')}; with tables generated from",
        f"  astropy-iers-data {cur['iers_data']}, {stretches('current IERS data')}: the",
        "  model floor of the IAU 1976/1980 frames (frame bias, IAU 2000A nutation and the",
        '  pole offsets) everywhere.  See the guide\'s "Keeping Earth orientation current".',
    ]


def write_markdown(rows: list[Row], context: dict, path: Path, command: str) -> None:
    ap = context["astropy"]
    lo, hi = context["finals_span"]
    a_lo = dt.date(1858, 11, 17) + dt.timedelta(days=int(ap["table_mjd"][0]))
    a_hi = dt.date(1858, 11, 17) + dt.timedelta(days=int(ap["table_mjd"][1]))
    lines = [
        "# Accuracy",
        "",
        "How closely tempyx agrees with pyerfa (ERFA), astropy and the IERS Earth-orientation",
        "series.  Generated by `tools/accuracy_report.py`; do not edit by hand.  Regenerate with",
        "",
        "```sh",
        command,
        "```",
        "",
        "The tool needs matplotlib and astropy (`.venv/bin/python -m pip install astropy",
        "matplotlib`), which are no dependencies of tempyx or of its tests.  `make test-current`",
        "builds the tempyx with current IERS data that the last rows compare.",
        "",
        "## What was compared",
        "",
        f"- Instants: every UTC day from {FIRST_DAY} to {LAST_DAY}, at 0h and at one time of",
        f"  day drawn with seed {SEED}: {context['samples']} instants.  astropy's frame",
        f"  transforms are slow, so the astropy rows use every {ASTROPY_STRIDE}th instant",
        f"  ({context['astropy_samples']}).",
        f"- pyerfa {erfa.__version__} (ERFA {erfa.version.erfa_version}), given the same",
        "  calendar fields; for sidereal time and the matrices it is given tempyx's own",
        "  UT1 − UTC and polar motion, so that those rows compare models, not data.",
        f"- The IERS `finals.all` series (Bulletin A columns; rows {lo} to {hi}, predictions",
        "  at the end), interpolated linearly on the UTC day with UT1 − UTC taken through",
        "  UT1 − TAI so that it steps at leap seconds.  The built-in table was cut from these",
        "  columns.",
        f"- astropy {ap['version']} with `iers.conf.auto_download = False`: its bundled",
        f"  IERS-A table `{ap['table']}` ({a_lo} to {a_hi}) from astropy-iers-data",
        f"  {context['iers_data']}.  astropy's default celestial",
        "  frames use IAU 2006/2000A precession-nutation, the CIO-based transformation and",
        "  the IERS pole offsets; the IAU 1982 / 1994 sidereal-time models and the TEME frame",
        "  use the same older models as tempyx.  Rows against astropy cover the span of the",
        f"  built-in table, except the last two, which run from {a_lo} to the day of the report.",
        "- A second tempyx, built with tables generated from the same astropy-iers-data",
        f"  release {context['iers_data']} (`finals2000A.all`, Bulletin A columns with their",
        "  predictions, and `Leap_Second.dat`): "
        + (
            "`make test-current` installs it into `build/current/site`."
            if context["current"]
            else "**not measured in this run** (no `build/current/site`)."
        ),
        "- Angles between two rotation matrices A and B are the rotation angle of A·Bᵀ.",
        "  1 mas = 0.001″ ≈ 4.85e-9 rad; 1 µas = 0.001 mas.",
        "",
        "## Results",
        "",
        "| Quantity | Reference | Instants | Largest difference | Where (UTC) | Why |",
        "|---|---|---|---|---|---|",
    ]
    for r in rows:
        lines.append(
            f"| {r.quantity} | {r.reference} | {r.span} | {r.largest} | {r.where} | {r.why} |"
        )
    lines += [
        "",
        "![Absolute differences against time](accuracy.png)",
        "",
        "## Reading the figures",
        "",
        "- The time scales agree with ERFA to the resolution of one double Julian date:",
        (
            f"  {context['jd_utc_us']:.0f} µs at worst for JD(UTC), {context['jd_tt_us']:.0f} µs"
            " for JD(TT), which is formed by"
        ),
        "  two more rounded sums.  Work from the calendar fields (or ERFA's two-part dates)",
        "  where you need better than that.",
        "- Within 1992-05-01 – 2023-11-30 the built-in Earth orientation reproduces the IERS",
        (
            f"  Bulletin A values to their rounding, also on the {context['leap_days_in_table']}"
            " days there that end in a"
        ),
        "  leap second, where UT1 − UTC runs towards the next row less the 1 s step (up to",
        f"  {context['leap'][0] * 1e6:.2f} µs off there; see the days below).",
        "- Outside that span UT1 − UTC, x and y are those of the nearest end row.  Before",
        (
            f"  1992-05-01 this costs up to {context['ut1_before'][0]:.2f} s of UT1"
            f" ({context['ut1_before'][1]}); after 2023-11-30"
        ),
        (
            f"  up to {context['ut1_after'][0] * 1e3:.0f} ms by the file's last row"
            f" ({context['ut1_after'][1]}), growing with the Earth's drift."
        ),
        *current_reading(context),
        "- The IAU 1980 models themselves are what they are: the IERS celestial pole offsets",
        "  of Bulletin A, which correct IAU 1980 nutation to the observed pole and which",
        (
            "  neither tempyx nor `erfa.nutm80` applies, reach"
            f" dψ = {context['pole_offset_mas'][0]:.0f} mas"
            f" and dε = {context['pole_offset_mas'][1]:.0f} mas between 1992 and 2023,"
        ),
        f"  a displacement of the pole by up to {context['pole_offset_mas'][2]:.0f} mas.",
        "",
        *leap_day_section(context),
        *hand_written_sections(path),
    ]
    path.write_text("\n".join(lines))


# Sections of accuracy.md measured by other tools (tools/platform_agreement.py
# compares builds for different machines); kept as they stand.
HAND_WRITTEN = "## Across machines"


def hand_written_sections(path: Path) -> list[str]:
    """The hand-written sections at the end of the existing accuracy.md, if any."""
    if not path.is_file():
        return []
    text = path.read_text()
    at = text.find("\n" + HAND_WRITTEN + "\n")
    return ["", text[at + 1 :].rstrip("\n"), ""] if at >= 0 else []


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--finals",
        type=Path,
        default=ROOT / "data/iers/finals.all",
        help="the IERS finals.all file (default: data/iers/finals.all, the built-in table's source)",
    )
    parser.add_argument(
        "--current-site",
        type=Path,
        default=ROOT / "build/current/site",
        help="a tempyx built with current IERS data, as `make test-current` installs it "
        "(default: build/current/site; left out when missing)",
    )
    parser.add_argument("--dump-current", type=Path, help=argparse.SUPPRESS)
    parser.add_argument(
        "--out-dir",
        type=Path,
        default=ROOT / "docs",
        help="where accuracy.md and accuracy.png go (default: docs/)",
    )
    args = parser.parse_args()
    if args.dump_current:
        dump_current(args.dump_current)
        return
    rows, series, context = build(args.finals, args.current_site)
    args.out_dir.mkdir(parents=True, exist_ok=True)
    write_plot(series, context, args.out_dir / "accuracy.png")
    command = "make test-current\n.venv/bin/python tools/accuracy_report.py"
    write_markdown(rows, context, args.out_dir / "accuracy.md", command)
    for r in rows:
        print(f"{r.quantity:60s} {r.largest:>28s}  {r.where}")


if __name__ == "__main__":
    main()
