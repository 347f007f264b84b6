"""The example scripts run as a user runs them and produce what they promise."""

import importlib.util
import os
import subprocess
import sys
from pathlib import Path
from types import SimpleNamespace

import erfa
import numpy as np
import pytest
from child import not_under_emulation
from sgp4.api import Satrec

import tempyx

ROOT = Path(__file__).resolve().parents[2]
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def run_example(name: str, *args: str, env: dict | None = None) -> str:
    completed = subprocess.run(
        [sys.executable, str(ROOT / "examples" / name), *args],
        check=False,
        capture_output=True,
        text=True,
        timeout=300,
        env={**os.environ, "MPLBACKEND": "Agg", **(env or {})},
    )
    assert completed.returncode == 0, completed.stderr
    return completed.stdout


@not_under_emulation("the tour plots with matplotlib, which the emulated root leaves out for time")
@pytest.mark.parametrize("how", ["argument", "environment"])
def test_tour_writes_its_plot_where_asked(tmp_path, how):
    png = tmp_path / "out" / "tour.png"
    if how == "argument":
        out = run_example("tour.py", "--output", str(png))
    else:
        out = run_example("tour.py", env={"TEMPYX_TOUR_PNG": str(png)})
    assert png.read_bytes().startswith(PNG_SIGNATURE)
    assert png.stat().st_size > 20_000  # three panels of data, not an empty canvas
    assert "11 leap-second steps" in out  # 1992-07-01 ... 2017-01-01 inside the table
    # Where the compiled-in tables end, found from the values alone.
    assert (
        "Compiled-in tables: Earth orientation 1992-05-01 to 2023-11-30 (an end row's values "
        "beyond), last leap second 2017-01-01 (TAI - UTC 37 s)"
    ) in out
    assert "make current" in out  # today lies past the built-in table
    assert "2024-2-31" in out


def erfa_teme_to_j2000(jd_utc: np.ndarray) -> np.ndarray:
    """TEME -> J2000 from ERFA's IAU 1976/1980 routines, independent of tempyx."""
    tai1, tai2 = erfa.utctai(jd_utc, 0.0)
    tt1, tt2 = erfa.taitt(tai1, tai2)
    dpsi, _ = erfa.nut80(tt1, tt2)
    equinox = erfa.rz(
        dpsi * np.cos(erfa.obl80(tt1, tt2)), np.broadcast_to(np.eye(3), (len(jd_utc), 3, 3))
    )
    j2000_to_teme = equinox @ erfa.nutm80(tt1, tt2) @ erfa.pmat76(tt1, tt2)
    return np.transpose(j2000_to_teme, (0, 2, 1))


def load_example(name: str):
    spec = importlib.util.spec_from_file_location(name, ROOT / "examples" / f"{name}.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@pytest.fixture(scope="module")
def teme_run(tmp_path_factory):
    """The TLE example's CSV: jd_utc, r and v in TEME, r and v in J2000."""
    csv = tmp_path_factory.mktemp("teme") / "states.csv"
    out = run_example("teme_to_j2000.py", "--output", str(csv))
    assert "element set epoch 2019-12-9 16:38:29.363424000 UTC" in out
    table = np.loadtxt(csv, delimiter=",", skiprows=1)
    assert table.shape == (145, 13)  # a day at 10-minute steps, both ends
    example = load_example("teme_to_j2000")
    return table, Satrec.twoline2rv(*example.ISS_TLE)


def test_teme_states_are_sgp4s_at_the_tle_epoch(teme_run):
    table, sat = teme_run
    fraction = sat.jdsatepochF + np.arange(145) / 144
    # The tempyx instants stand at sgp4's UTC epoch and the steps after it, to
    # within the 40 us resolution of one double Julian date.
    assert np.allclose(table[:, 0], sat.jdsatepoch + fraction, rtol=0, atol=2e-9)
    error, r, v = sat.sgp4_array(np.full(145, sat.jdsatepoch), fraction)
    assert not error.any()
    assert np.array_equal(table[:, 1:4], r) and np.array_equal(table[:, 4:7], v)


def test_teme_to_j2000_agrees_with_erfa(teme_run):
    table, _ = teme_run
    r_teme, v_teme, r_j2000, v_j2000 = (table[:, k : k + 3] for k in (1, 4, 7, 10))
    m = erfa_teme_to_j2000(table[:, 0])
    # tempyx's IAU 1980 fundamental arguments differ from ERFA's by a few
    # arcseconds, which moves nutation by < 0.1 mas: about 3 mm at LEO radius.
    assert np.abs(r_j2000 - np.einsum("nij,nj->ni", m, r_teme)).max() < 1e-5  # km
    assert np.abs(v_j2000 - np.einsum("nij,nj->ni", m, v_teme)).max() < 1e-8  # km/s
    shift = np.linalg.norm(r_j2000 - r_teme, axis=1)
    assert shift.min() > 1.0  # a real rotation (about 20 arcseconds in 2019), not identity


def test_teme_to_j2000_agrees_with_astropy_gcrs(teme_run):
    """astropy's own route, TEME -> ITRS -> GCRS with IAU 2006/2000A and IERS data.

    GCRS and J2000 differ by the frame bias (23 mas) and the IAU 1980 pole's
    error (tens of mas): together under 0.1 arcsecond, 3.3 m at the ISS's
    radius (measured: 1.4 m).  A missing equation of the equinoxes (about 1
    arcsecond, 33 m) or nutation (17 arcseconds) would show.
    """
    coordinates = pytest.importorskip("astropy.coordinates")
    units = pytest.importorskip("astropy.units")
    from astropy.time import Time

    table, sat = teme_run
    when = Time(
        np.full(145, sat.jdsatepoch),
        sat.jdsatepochF + np.arange(145) / 144,
        format="jd",
        scale="utc",
    )
    km, km_s = units.km, units.km / units.s
    teme = coordinates.TEME(
        coordinates.CartesianRepresentation(
            table[:, 1:4].T * km,
            differentials=coordinates.CartesianDifferential(table[:, 4:7].T * km_s),
        ),
        obstime=when,
    )
    gcrs = teme.transform_to(coordinates.GCRS(obstime=when))
    assert np.abs(gcrs.cartesian.xyz.to_value(km).T - table[:, 7:10]).max() < 3.3e-3  # km
    assert np.abs(gcrs.velocity.d_xyz.to_value(km_s).T - table[:, 10:13]).max() < 5e-6  # km/s


@pytest.mark.parametrize(
    ("jd", "fraction", "fields"),
    [
        (2458826.5, 0.69339541, (2019, 12, 9, 16, 38, 29, 363_424_000)),  # as twoline2rv splits
        (2458827.0, 0.19339541, (2019, 12, 9, 16, 38, 29, 363_424_000)),  # JD at noon
        (2451544.5, 0.0, (2000, 1, 1, 0, 0, 0, 0)),
        (2451544.5, 1.0, (2000, 1, 2, 0, 0, 0, 0)),  # a whole day in the fraction
        (2460675.5, 0.9999999999, (2024, 12, 31, 23, 59, 59, 999_991_360)),
    ],
)
def test_sgp4_epoch_keeps_the_two_part_date(jd, fraction, fields):
    instant = load_example("teme_to_j2000").sgp4_epoch(
        SimpleNamespace(jdsatepoch=jd, jdsatepochF=fraction)
    )
    names = ("year", "month", "day", "hour", "minute", "second", "nanosecond")
    assert tuple(getattr(instant, name) for name in names) == fields
    assert instant.jd_utc == pytest.approx(jd + fraction, abs=1e-9)


def test_parallel_threads_and_dask_cluster_agree_with_serial(tmp_path):
    """Chunks of datetime64 stamps on threads, and a dask array of stamps mapped
    block-wise to (m, 3, 3) blocks on two Dask worker processes, give the serial
    result bit for bit; the chunk boundaries neither drop nor repeat an instant."""
    pytest.importorskip("dask.distributed")
    n, chunk = 20_011, 2_500  # a short last chunk
    npz = tmp_path / "parallel.npz"
    out = run_example(
        "parallel.py",
        *("--n", str(n), "--chunk", str(chunk), "--threads", "3", "--workers", "2"),
        *("--output", str(npz)),
    )
    assert "threads result identical to serial: True" in out
    assert "dask result identical to serial: True" in out
    assert "LocalCluster, 2 processes" in out
    results = np.load(npz)
    r = results["serial"]
    assert r.shape == (n, 3)
    for mode in ("threads", "dask"):
        assert np.array_equal(results[mode], r), mode

    # Instant i is 2020-01-01 + i * step, exactly.  Every chunk's ends and a
    # stride, against the instant built alone from its calendar fields: a
    # misplaced instant (one step is 26 minutes) would be off by thousands of
    # km, and one rounded to a double Julian date (40 us) by 2e-5 km.
    step = 366 * 86400 * 10**9 // n
    ends = np.arange(0, n, chunk)
    sample = np.unique(np.concatenate([ends, ends - 1, np.arange(0, n, 997), [n - 1]]))[1:]
    station = np.array([3980.608, -0.102, 4966.862])
    alone = [tempyx.DateTime(2020, 1, 1, 0, 0, *divmod(int(i) * step, 10**9)) for i in sample]
    expected = np.array([t.itrf_to_j2000() @ station for t in alone])
    assert np.abs(r[sample] - expected).max() < 1e-9
    assert np.allclose(np.linalg.norm(r, axis=1), np.linalg.norm(station), rtol=0, atol=1e-9)
