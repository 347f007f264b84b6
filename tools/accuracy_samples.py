"""The samples of the accuracy report (tools/accuracy_report.py): the
instants, and what tempyx, pyerfa, the IERS finals file and astropy give at
them.

The instants are every UTC day from 1972-01-01 to 2030-12-31, once at 0h and
once at a time of day drawn from a fixed seed, so reruns give the same
figures; astropy, whose frame transforms are slow, takes every
ASTROPY_STRIDE-th.  The days that end in a leap second are sampled apart,
each hour and around the step.

A tempyx built with tables from current IERS files (`make test-current`,
build/current/site) gives its values in a child interpreter, this module run
as a program (one process holds one tempyx):
    python tools/accuracy_samples.py OUT.npz    # with that build first on PYTHONPATH
"""

from __future__ import annotations

import datetime as dt
import os
import subprocess
import sys
import tempfile
import warnings
from dataclasses import dataclass
from pathlib import Path

import erfa
import erfa_reference as ref
import iers_files
import numpy as np

import tempyx

FIRST_DAY = dt.date(1972, 1, 1)
LAST_DAY = dt.date(2030, 12, 31)
TABLE_FIRST_MJD = 48743  # 1992-05-01, first row of the built-in Earth-orientation table
TABLE_LAST_MJD = 60278  # 2023-11-30, last row
SEED = 1972
ASTROPY_STRIDE = 7  # astropy's frame transforms are slow; every 7th instant is plenty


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
    before_leap = ref.tai_minus_utc(ny, nmo, nd) > ref.tai_minus_utc(y, mo, d)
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
    """The installed tempyx's values at the samples, by accessor name."""
    arr = tempyx.DateTimeArray([tempyx.DateTime(*map(int, row)) for row in s.fields])
    names = (
        "jd_utc jd_ut1 jd_tai jd_tt mjd_utc gmst gast px py tai_minus_utc ut1_minus_utc "
        "itrf_to_j2000 gtod_to_itrf teme_to_gtod tod_to_teme mod_to_tod j2000_to_mod"
    )
    return {name: np.array(getattr(arr, name)()) for name in names.split()}


def current_build_values(site: Path, s: Samples, idx: np.ndarray) -> dict | None:
    """ITRF -> J2000 at the instants idx from the tempyx installed in site (a
    build with tables from current IERS files), computed in a child
    interpreter with site first on its path; None when site holds no build."""
    if not any(site.glob("tempyx*.so")):
        return None
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "current.npz"
        env = dict(os.environ, PYTHONPATH=str(site))
        subprocess.run([sys.executable, __file__, str(out)], env=env, check=True)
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
    """Daily values of a finals file (tools/iers_files.py): MJD; Bulletin A x
    and y (arcsec), UT1-UTC (s), dPsi and dEps (mas, the observed celestial
    pole offsets from IAU 1980); the Bulletin B x, y and UT1-UTC where the
    file has them (NaN elsewhere)."""
    finals = iers_files.read_finals(path)
    further = iers_files.further_fields(path, finals.rows)

    def floats(values):
        return np.array([np.nan if v is None else float(v) for v in values])

    return {
        "mjd": floats(row.mjd for row in finals.rows),
        "x": floats(row.x for row in finals.rows),
        "y": floats(row.y for row in finals.rows),
        "dut1": floats(row.ut1_minus_utc for row in finals.rows),
        "dpsi": floats(further["dPsi"]),
        "deps": floats(further["dEps"]),
        "x_b": floats(further["Bulletin B polar motion x"]),
        "y_b": floats(further["Bulletin B polar motion y"]),
        "dut1_b": floats(further["Bulletin B UT1-UTC"]),
    }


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
    dat_rows = ref.tai_minus_utc(fy, fm, fd)
    dat_samples = ref.tai_minus_utc(s.fields[:, 0], s.fields[:, 1], s.fields[:, 2], s.day_fraction)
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
    return ref.utc_from_fields(f[:, 0], f[:, 1], f[:, 2], f[:, 3], f[:, 4], f[:, 5] + f[:, 6] / 1e9)


def erfa_values(s: Samples, tx: dict[str, np.ndarray], finals: dict) -> dict[str, np.ndarray]:
    """ERFA's values at the samples (tools/erfa_reference.py).  Sidereal time
    and the chain take UT1 from tempyx's own UT1-UTC, kept in two parts, and
    tempyx's pole, so that they compare models and not Earth-orientation data;
    itrf_to_j2000_file_eop is the same chain with the IERS file's."""
    utc = utc_two_part(s)
    tai, tt = ref.tai_and_tt(utc)
    ut1 = s.mjd_day + 2400000.5, s.day_fraction + tx["ut1_minus_utc"] / 86400
    gast = erfa.gst94(*ut1)
    out = {
        "jd_utc": utc,
        "jd_tt": tt,
        "jd_tai": tai,
        "tai_minus_utc": ref.tai_minus_utc(*s.fields[:, :3].T, s.day_fraction),
        "gmst": erfa.gmst82(*ut1),
        "gast": gast,
        "mod_to_tod": erfa.numat(*ref.nutation(tt)),
        "j2000_to_mod": erfa.pmat76(*tt),
        "itrf_to_j2000": ref.itrf_to_j2000(tt, ut1, tx["px"] * ref.ARCSEC, tx["py"] * ref.ARCSEC),
    }
    eop = finals_at(finals, s)
    ut1_file = ut1[0], s.day_fraction + eop["ut1_minus_utc"] / 86400
    with np.errstate(invalid="ignore"):  # NaN outside the file
        out["itrf_to_j2000_file_eop"] = ref.itrf_to_j2000(
            tt, ut1_file, eop["px"] * ref.ARCSEC, eop["py"] * ref.ARCSEC
        )
    return out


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


if __name__ == "__main__":
    dump_current(Path(sys.argv[1]))
