"""The works that compare tempyx with pyerfa, astropy and skyfield, and the
largest differences between their results (not timed).  Run by
benchmarks/compare_erfa.py, each work in a fresh process.

a. GAST for N = 10**6 UTC instants evenly spaced over one year.
   tempyx: ``tempyx.linspace(a, b, N).gast()``: N Julian-date conversions,
   N full instant set-ups (time scales, leap seconds, Earth orientation,
   GMST, the 106-term nutation series, GAST) and the list of floats.
   pyerfa: for the same UTC Julian dates (tempyx's ``jd_utc()``) and the same
   UT1 - UTC (tempyx's ``ut1_minus_utc()``), both given as numpy arrays and
   prepared outside the timing: ``utctai`` and ``taitt`` (TT), ``utcut1``
   (UT1), ``gmst82(UT1) + eqeq94(TT)``.
   astropy: ``Time(jd, format="jd", scale="utc")`` on the same Julian dates
   and ``sidereal_time("apparent", "greenwich", model="IAU1994")``; UT1 - UTC
   from astropy's own IERS table (astropy-iers-data, never downloaded).
   skyfield: ``ts.utc(2020, 1, 1, 0, 0, seconds)`` on the same instants and
   ``.gast``, with the builtin timescale (no files, no downloads); skyfield's
   GAST uses the IAU 2000A nutation (1365 terms), so this row is a heavier
   model.  It runs in chunks of 10**4 instants, since skyfield's series
   makes temporary arrays of several hundred values per instant.
   astropy and skyfield are timed on 10**5 and 2 * 10**4 instants over the
   same year (their cost per instant is flat from there on); compare them
   per instant.
b. ITRF -> J2000 matrices for N = 10**5 instants (2020).
   tempyx: ``arr.itrf_to_j2000()`` on an array built outside the timing: five
   matrices per instant from the stored fields, their product, and a list of
   N new 3x3 arrays.
   pyerfa, from tempyx's TT and UT1 dates and pole coordinates (prepared
   outside the timing), vectorised over numpy arrays: ``pmat76``, ``nut80``,
   ``obl80``, ``numat``, the ``gst94`` rotation (``rz``), ``pom00`` (s' = 0),
   chained with ``rxr`` and transposed with ``tr``.
   "b lean" is the same chain with the Earth rotation angle formed as
   ``gmst82(UT1) + dpsi cos(eps)`` from the nutation already computed, which
   is the angle tempyx uses; ``gst94`` evaluates the nutation series a
   second time.

The pyerfa works are tools/erfa_reference.py's, the reference of the
agreement tests and of the accuracy report.
"""

import sys
from pathlib import Path

from timing import bounds, timed

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))

N_GAST = 10**6
N_MATRIX = 10**5
# astropy and skyfield take microseconds to tens of microseconds per instant:
# fewer instants keep a round short, and their cost per instant is flat there.
N_ASTROPY = 10**5
N_SKYFIELD = 2 * 10**4
SKYFIELD_CHUNK = 10**4


def gast_tempyx(n):
    import tempyx

    a, b = bounds(tempyx)
    return lambda: tempyx.linspace(a, b, n).gast()


def gast_inputs(n):
    import numpy as np

    import tempyx

    a, b = bounds(tempyx)
    arr = tempyx.linspace(a, b, n)
    return np.array(arr.jd_utc()), np.array(arr.ut1_minus_utc())


def gast_erfa(n):
    import erfa
    import erfa_reference as ref

    jd, dut1 = gast_inputs(n)

    def run():
        _, tt = ref.tai_and_tt((jd, 0.0))
        return ref.gast(erfa.utcut1(jd, 0.0, dut1), tt)

    return run


def astropy_offline():
    """astropy set so that it never touches the network: the IERS table it
    bundles (astropy-iers-data) and no downloads of any kind."""
    from astropy.utils import data, iers

    data.conf.allow_internet = False
    iers.conf.auto_download = False
    iers.conf.auto_max_age = None


def gast_astropy(n):
    from astropy.time import Time

    astropy_offline()
    jd, _ = gast_inputs(n)

    def run():
        t = Time(jd, format="jd", scale="utc")
        return t.sidereal_time("apparent", "greenwich", model="IAU1994").value

    return run


def gast_skyfield(n):
    import numpy as np
    from skyfield.api import load

    ts = load.timescale(builtin=True)  # bundled leap seconds and Delta T; no files
    jd, _ = gast_inputs(n)
    seconds = (jd - jd[0]) * 86400.0  # jd[0] is 2020-01-01 0h UTC

    def run():
        parts = []
        for k in range(0, n, SKYFIELD_CHUNK):
            t = ts.utc(2020, 1, 1, 0, 0, seconds[k : k + SKYFIELD_CHUNK])
            parts.append(t.gast)
        return np.concatenate(parts)

    return run


def matrix_array(n):
    import tempyx

    a, _ = bounds(tempyx)
    return tempyx.linspace(a, tempyx.DateTime(2020, 12, 31), n)


def matrices_tempyx(n):
    arr = matrix_array(n)
    return lambda: arr.itrf_to_j2000()


def erfa_chain(n, lean):
    import erfa_reference as ref
    import numpy as np

    arr = matrix_array(n)
    tt, ut1 = (np.array(arr.jd_tt()), 0.0), (np.array(arr.jd_ut1()), 0.0)
    xp, yp = np.array(arr.px()) * ref.ARCSEC, np.array(arr.py()) * ref.ARCSEC
    return lambda: ref.itrf_to_j2000(tt, ut1, xp, yp, lean=lean)


WORKS = {
    "a-tempyx": (gast_tempyx, N_GAST),
    "a-erfa": (gast_erfa, N_GAST),
    "a-astropy": (gast_astropy, N_ASTROPY),
    "a-skyfield": (gast_skyfield, N_SKYFIELD),
    "b-tempyx": (matrices_tempyx, N_MATRIX),
    "b-erfa": (lambda n: erfa_chain(n, lean=False), N_MATRIX),
    "b-erfa-lean": (lambda n: erfa_chain(n, lean=True), N_MATRIX),
}


def work(name):
    """One timed run of a work, after a small untimed one (imports, first conversions)."""
    make, n = WORKS[name]
    make(1000)()
    run = make(n)
    return {"n": n, "seconds": timed(run, 1)}


CHILDREN = {name: (lambda name=name: work(name)) for name in WORKS}

# The works run again with a portable build's module (compare_erfa.py --portable).
PORTABLE_WORKS = ["a-tempyx", "b-tempyx"]


def agreement():
    """Largest differences between the libraries' results (not timed)."""
    import numpy as np

    n = 2000

    def angle(x):
        return np.max(np.abs(np.angle(np.exp(1j * x))))

    gast_t = np.array(gast_tempyx(n)())
    out = {"gast_erfa_rad": angle(gast_t - gast_erfa(n)())}
    try:
        out["gast_astropy_rad"] = angle(gast_t - np.radians(15 * gast_astropy(n)()))
        out["gast_skyfield_rad"] = angle(gast_t - np.radians(15 * gast_skyfield(n)()))
    except ImportError:
        pass
    m_t = np.array(matrices_tempyx(n)())
    out["matrix_erfa"] = np.max(np.abs(m_t - erfa_chain(n, lean=False)()))
    out["matrix_erfa_lean"] = np.max(np.abs(m_t - erfa_chain(n, lean=True)()))
    return {k: float(v) for k, v in out.items()}
