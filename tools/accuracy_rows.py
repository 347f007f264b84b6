"""The rows of the accuracy report (tools/accuracy_report.py): the
differences between tempyx and each reference at the samples of
tools/accuracy_samples.py, their largest values and where they occur, the
series that docs/accuracy.png plots and the figures that the prose of
tools/accuracy_prose.py quotes.
"""

from __future__ import annotations

import datetime as dt
import importlib.metadata
from pathlib import Path

import accuracy_samples as samples
import erfa
import numpy as np
from accuracy_prose import Row, row
from iers_files import mjd_to_date

MAS_PER_RAD = 180 / np.pi * 3600e3
US_PER_DAY = 86400e6


def rotation_angle(a: np.ndarray, b: np.ndarray) -> np.ndarray:
    """Angle (rad) of the rotation a @ b.T, accurate for small angles."""
    r = a @ np.swapaxes(b, -1, -2) - np.eye(3)
    norm = np.sqrt((r**2).sum(axis=(-1, -2)))
    return 2 * np.arcsin(np.minimum(norm / (2 * np.sqrt(2)), 1.0))


def wrapped(angle: np.ndarray) -> np.ndarray:
    return np.remainder(angle + np.pi, 2 * np.pi) - np.pi


def jd_diff(single: np.ndarray, two: tuple[np.ndarray, np.ndarray]) -> np.ndarray:
    """Difference (µs) of a one-double Julian date from a two-part one, formed
    without losing digits."""
    return ((single - two[0]) - two[1]) * US_PER_DAY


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


def largest(diff: np.ndarray, mask: np.ndarray, s: samples.Samples, idx=None) -> tuple[float, str]:
    d = np.where(mask & np.isfinite(diff), np.abs(diff), -1.0)
    i = int(np.argmax(d))
    return float(d[i]), s.text(int(i if idx is None else idx[i]))


def fmt(value: float, unit: str) -> str:
    if value == 0:
        return f"0 {unit}"
    return f"{value:.3g} {unit}"


def leap_day_rows(ap: dict, current: dict | None) -> list[tuple[str, ...]]:
    """One row per day that ends in a leap second, inside astropy's table: the
    largest |UT1 - UTC| difference from astropy over the day (0h to 23:59:59)
    and the UT1 elapsed from 23:59:59 to the next 0h, for the installed tempyx
    (built-in tables: only the days inside its table) and the build with
    current IERS data."""
    fields = samples.leap_day_fields()
    mine, mjd = samples.leap_day_ut1(fields)
    theirs = ap["leap_days"]
    a_first, a_last = ap["table_mjd"]
    rows = []
    n = samples.LEAP_DAY_SAMPLES
    table = samples.TABLE_FIRST_MJD, samples.TABLE_LAST_MJD
    for k in range(len(fields) // n):
        day = slice(k * n, k * n + 25)
        last, first = k * n + 24, k * n + 25
        if not (a_first < mjd[day.start] and mjd[first] <= a_last):
            continue
        y, m, d = fields[day.start][:3]
        cells = [f"{y:04d}-{m:02d}-{d:02d}"]
        builds = [(mine, table[0] < mjd[day.start] and mjd[first] <= table[1])]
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


def build(finals_path: Path, current_site: Path) -> tuple[list[Row], dict, dict]:
    """The rows of the table, the plotted series (name: years, differences) and
    the figures the page quotes."""
    s = samples.make_samples()
    tx = samples.tempyx_values(s)
    finals = samples.read_finals(finals_path)
    ef = samples.erfa_values(s, tx, finals)
    ref = samples.finals_at(finals, s)
    ref_b = samples.finals_at(finals, s, "_b")
    idx = np.arange(0, len(s.fields), samples.ASTROPY_STRIDE)
    ap = samples.astropy_values(s, idx)
    ap["leap_days"] = samples.astropy_leap_days(samples.leap_day_fields())

    every = np.ones(len(s.fields), bool)
    ordinary = ~s.before_leap
    table_ordinary = s.in_table & ordinary
    outside_file = ~s.in_table & np.isfinite(ref["ut1_minus_utc"])
    rows: list[Row] = []
    series: dict[str, tuple[np.ndarray, np.ndarray]] = {}
    year = s.fields[:, 0] + (s.fields[:, 1] - 0.5) / 12

    # Julian dates.
    d_utc = jd_diff(tx["jd_utc"], ef["jd_utc"])
    jd_utc_us, w = largest(d_utc, ordinary, s)
    v_leap, w_leap = largest(d_utc, s.before_leap, s)
    n_leap = len(set(s.mjd_day[s.before_leap]))
    rows.append(
        row(
            "jd_utc",
            fmt(jd_utc_us, "µs"),
            w,
            leap_days=n_leap,
            leap_s=v_leap / 1e6,
            leap_where=w_leap,
        )
    )
    d_tt = jd_diff(tx["jd_tt"], ef["jd_tt"])
    d_tai = jd_diff(tx["jd_tai"], ef["jd_tai"])
    jd_tt_us, w = largest(np.maximum(np.abs(d_tt), np.abs(d_tai)), every, s)
    va, _ = largest(jd_diff(tx["jd_tt"][idx], ap["tt"]), np.ones(len(idx), bool), s, idx)
    rows.append(row("jd_tt", f"{fmt(jd_tt_us, 'µs')} (astropy {fmt(va, 'µs')})", w))
    series["JD (UTC), µs"] = (year[ordinary], np.abs(d_utc[ordinary]))
    series["JD (TT), µs"] = (year, np.abs(d_tt))
    v, w = largest(tx["tai_minus_utc"] - ef["tai_minus_utc"], every, s)
    rows.append(row("tai_minus_utc", fmt(v, "s"), w if v else "—"))

    # Earth orientation against the IERS file.
    d_ut1 = tx["ut1_minus_utc"] - ref["ut1_minus_utc"]
    v, w = largest(d_ut1, s.in_table, s)
    leap = largest(d_ut1, s.in_table & s.before_leap, s)
    vb, wb = largest(tx["ut1_minus_utc"] - ref_b["ut1_minus_utc"], table_ordinary, s)
    ve, we = largest(d_ut1, table_ordinary & (s.mjd_day < samples.TABLE_LAST_MJD - 1), s)
    rows.append(
        row(
            "ut1_inside",
            fmt(v * 1e6, "µs"),
            w,
            earlier_us=ve * 1e6,
            earlier_where=we,
            leap_us=leap[0] * 1e6,
            leap_where=leap[1],
            bulletin_b_ms=vb * 1e3,
            bulletin_b_where=wb,
        )
    )
    series["UT1 − UTC, ms"] = (year, np.abs(d_ut1) * 1e3)
    v, w = largest(d_ut1, outside_file, s)
    first_file = mjd_to_date(int(finals["mjd"][0]))
    last_file = mjd_to_date(int(finals["mjd"][-1]))
    rows.append(row("ut1_outside", fmt(v, "s"), w, first_file=first_file, last_file=last_file))
    d_pm = np.maximum(np.abs(tx["px"] - ref["px"]), np.abs(tx["py"] - ref["py"]))
    v, w = largest(d_pm, s.in_table, s)
    vo, wo = largest(d_pm, outside_file, s)
    d_pm_b = np.maximum(np.abs(tx["px"] - ref_b["px"]), np.abs(tx["py"] - ref_b["py"]))
    vb, wb = largest(d_pm_b, s.in_table, s)
    rows.append(
        row(
            "polar_motion",
            fmt(v * 1e6, "µas"),
            w,
            outside_arcsec=vo,
            outside_where=wo,
            bulletin_b_mas=vb * 1e3,
            bulletin_b_where=wb,
        )
    )
    series["polar motion x, y, mas"] = (year, d_pm * 1e3)

    # astropy's Earth orientation (its bundled IERS-A table).
    ap_mask = s.in_table[idx]
    v, w = largest(tx["ut1_minus_utc"][idx] - ap["ut1_minus_utc"], ap_mask, s, idx)
    d2 = np.maximum(np.abs(tx["px"][idx] - ap["px"]), np.abs(tx["py"][idx] - ap["py"]))
    v2, w2 = largest(d2, ap_mask, s, idx)
    rows.append(
        row(
            "astropy_eop",
            f"{fmt(v * 1e6, 'µs')}; {fmt(v2 * 1e3, 'mas')}",
            f"{w}; {w2}",
            astropy=ap["version"],
            table=ap["table"],
        )
    )

    # Sidereal time.
    for name in ("gmst", "gast"):
        d = wrapped(tx[name] - ef[name]) * MAS_PER_RAD
        v, w = largest(d, every, s)
        rows.append(row(name, fmt(v, "mas"), w))
        series[name.upper()] = (year, np.abs(d))
    v, w = largest(wrapped(tx["gmst"][idx] - ap["gmst"]) * MAS_PER_RAD, ap_mask, s, idx)
    v2, w2 = largest(wrapped(tx["gast"][idx] - ap["gast"]) * MAS_PER_RAD, ap_mask, s, idx)
    rows.append(row("astropy_sidereal", f"{fmt(v, 'mas')}; {fmt(v2, 'mas')}", f"{w}; {w2}"))

    # Nutation, precession and the whole chain, as rotation angles.
    offsets = ", ".join(f"{k} {v:.2g}″" for k, v in argument_offsets().items())
    for key, name, label in (
        ("nutation", "mod_to_tod", "nutation matrix"),
        ("precession", "j2000_to_mod", "precession matrix"),
    ):
        d = rotation_angle(tx[name], ef[name]) * MAS_PER_RAD
        v, w = largest(d, every, s)
        rows.append(row(key, fmt(v * 1e3, "µas"), w, argument_offsets=offsets))
        series[label] = (year, d)
    d = rotation_angle(tx["itrf_to_j2000"], ef["itrf_to_j2000"]) * MAS_PER_RAD
    v, w = largest(d, every, s)
    rows.append(row("chain", fmt(v, "mas"), w))
    series["ITRF → J2000 matrix"] = (year, d)
    d = rotation_angle(tx["itrf_to_j2000"], ef["itrf_to_j2000_file_eop"]) * MAS_PER_RAD
    v, w = largest(d, s.in_table, s)
    vo, wo = largest(d, outside_file, s)
    vl, wl = largest(d, s.in_table & s.before_leap, s)
    rows.append(
        row(
            "chain_file_eop",
            fmt(v, "mas"),
            w,
            outside_arcsec=vo / 1e3,
            outside_where=wo,
            leap=fmt(vl, "mas"),
            leap_where=wl,
        )
    )
    teme_to_itrf = tx["gtod_to_itrf"] @ tx["teme_to_gtod"]
    d = rotation_angle(teme_to_itrf[idx], ap["teme_to_itrf"]) * MAS_PER_RAD
    rows.append(row("teme", *fmt_largest(d, ap_mask, s, idx)))
    d = rotation_angle(tx["itrf_to_j2000"][idx], ap["itrf_to_gcrs"]) * MAS_PER_RAD
    rows.append(row("gcrs", *fmt_largest(d, ap_mask, s, idx)))
    series["ITRF → J2000 vs ITRS → GCRS"] = (year[idx], d)

    # The same against a build with current IERS data, from astropy's first row to today.
    today = dt.datetime.now(dt.UTC).date()
    to_today = (s.mjd_day[idx] >= ap["table_mjd"][0]) & (
        s.mjd_day[idx] <= (today - dt.date(1858, 11, 17)).days
    )
    stretches = {
        "1973–1992": to_today & (s.mjd_day[idx] < samples.TABLE_FIRST_MJD),
        "1992–2023": to_today & s.in_table[idx],
        f"2023–{today.year}": to_today & (s.mjd_day[idx] > samples.TABLE_LAST_MJD),
    }
    current = {"iers_data": importlib.metadata.version("astropy-iers-data"), "today": today}
    builds = {"gcrs_built_in": ("built-in tables", d)}
    cur = samples.current_build_values(current_site, s, idx)
    if cur is not None:
        d_cur = rotation_angle(cur["itrf_to_j2000"], ap["itrf_to_gcrs"]) * MAS_PER_RAD
        builds["gcrs_current"] = ("current IERS data", d_cur)
        series["ITRF → J2000 vs ITRS → GCRS, current IERS build"] = (
            year[idx][to_today],
            d_cur[to_today],
        )
    for key, (label, angles) in builds.items():
        worst = {k: largest(angles, m, s, idx) for k, m in stretches.items()}
        current[label] = worst
        rows.append(
            row(
                key,
                "; ".join(f"{k}: {fmt(v, 'mas')}" for k, (v, _) in worst.items()),
                "; ".join(w for _, w in worst.values()),
                iers_data=current["iers_data"],
                first=s.text(int(idx[to_today][0]))[:10],
                today=today,
            )
        )

    span = (finals["mjd"] >= samples.TABLE_FIRST_MJD) & (finals["mjd"] <= samples.TABLE_LAST_MJD)
    dpsi, deps = finals["dpsi"][span], finals["deps"][span]
    eps = 0.4090928  # mean obliquity, rad: dpsi moves the pole by dpsi * sin(eps)
    mjd = s.mjd_day + s.day_fraction
    before = largest(d_ut1, outside_file & (mjd < samples.TABLE_FIRST_MJD), s)
    after = largest(d_ut1, outside_file & (mjd > samples.TABLE_LAST_MJD), s)
    figures = {
        "samples": len(s.fields),
        "astropy_samples": len(idx),
        "pyerfa": erfa.__version__,
        "erfa": erfa.version.erfa_version,
        "finals_first": first_file,
        "finals_last": last_file,
        "astropy": ap["version"],
        "table": ap["table"],
        "table_first": mjd_to_date(int(ap["table_mjd"][0])),
        "table_last": mjd_to_date(int(ap["table_mjd"][1])),
        "iers_data": current["iers_data"],
        "current": current if cur is not None else None,
        "jd_utc_us": jd_utc_us,
        "jd_tt_us": jd_tt_us,
        "leap_days_in_table": len(set(s.mjd_day[s.before_leap & s.in_table])),
        "leap_us": leap[0] * 1e6,
        "ut1_before_s": before[0],
        "ut1_before_where": before[1],
        "ut1_after_ms": after[0] * 1e3,
        "ut1_after_where": after[1],
        "dpsi_mas": np.nanmax(np.abs(dpsi)),
        "deps_mas": np.nanmax(np.abs(deps)),
        "pole_mas": np.nanmax(np.hypot(dpsi * np.sin(eps), deps)),
        "leap_days": leap_day_rows(ap, cur),
    }
    return rows, series, figures


def fmt_largest(
    d: np.ndarray, mask: np.ndarray, s: samples.Samples, idx: np.ndarray
) -> tuple[str, str]:
    """The largest of d (mas) within mask, formatted, and where it occurs."""
    v, w = largest(d, mask, s, idx)
    return fmt(v, "mas"), w
