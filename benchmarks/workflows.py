"""Whole workflows through NumPy, tempyx against pyerfa, and the costs of
tempyx's NumPy entries.  Run by benchmarks/compare_erfa.py, each child in a
fresh process; each child makes its inputs outside the timing, runs its work
once on 1000 instants (imports, first calls), then once timed.

workflow-tempyx-N, workflow-erfa-N (N = 10**5 and 10**6): a user's
   workflow.  N irregular UTC stamps (random nanoseconds over 2020, sorted,
   ``datetime64[ns]``) and N ITRF position vectors; the vectors rotated to
   J2000 at their stamps.
   tempyx: ``DateTimeArray.from_datetime64(stamps)``, ``arr.np.itrf_to_j2000()``
   and ``numpy.einsum("nij,nj->ni", m, r)``.
   pyerfa: two-part UTC Julian dates from the same stamps (whole days and the
   nanoseconds of the day, in integers), ``utctai``, ``taitt``, ``utcut1``,
   tools/erfa_reference.py's lean ITRF -> J2000 chain (``pmat76``, ``nut80``,
   ``obl80``, ``numat``, ``gmst82`` + dpsi cos(eps), ``pom00``, ``rxr``, ``tr``)
   and the same ``einsum``.  Its UT1 - UTC and pole are tempyx's, read from
   an array of the same stamps outside the timing, so that both sides use the
   same Earth orientation and only the computation is compared.
   Each child also times its stages and measures the peak of its resident
   memory during the run, above what it held before (Linux: VmHWM, reset
   through /proc/self/clear_refs); the pyerfa child compares its vectors
   with tempyx's (not timed).
iss-tempyx, iss-erfa: the ISS day.  A real ISS element set (ISS_TLE) through
   sgp4 (``Satrec.sgp4_array``) at 10 s steps over the day from its epoch,
   the grid made by ``numpy.arange`` in ``datetime64[ns]``, and the TEME
   states turned into ITRF states.
   tempyx: ``DateTimeArray.from_datetime64(grid)``, sgp4 at the two-part
   dates of the grid, ``arr.teme_to_itrf(r, v)``.
   pyerfa: the same two-part dates and sgp4, then ``utcut1``, ``gmst82``,
   ``rz`` (TEME -> GTOD), ``pom00`` (GTOD -> ITRF) and the velocity's
   omega x r term written with NumPy (``numpy.cross``); UT1 - UTC and pole
   as above.
numpy: tempyx's NumPy entries at 10**6 instants, side by side in one
   process (the order of each pair alternates with the round):
   ``from_datetime64`` against ``linspace`` (both build 10**6 instants);
   ``arr.np.gast()`` against ``arr.gast()``; ``arr.np.gtod_to_itrf()`` and
   ``arr.np.itrf_to_j2000()`` against their lists; ``to_datetime64()``;
   ``teme_to_itrf`` of (N, 3) vectors; ``from_jd`` of two-part dates; and the
   peak memory of ``from_datetime64`` beside the records' own size.
iso8601: reading N_TEXTS ISO 8601 texts of random nanosecond instants over
   1970-2100 (``YYYY-MM-DDThh:mm:ss.fffffffff``): ``from_isoformat`` of a list
   of str and of a NumPy ``<U29`` array, NumPy's own parser
   (``numpy.array(texts, dtype="datetime64[ns]")``, which only counts
   nanoseconds since 1970 while tempyx sets up whole instants), and a loop of
   ``DateTime.fromisoformat`` with one Python object per text.
"""

import gc
import os
import sys
import time
from pathlib import Path

from timing import timed

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))

WORKFLOW_SIZES = [10**5, 10**6]
N_NUMPY = 10**6
N_TEXTS = 10**5
RECORD_BYTES = 176  # one instant, sizeof(tempyx::DateTime)
NS_PER_DAY = 86_400 * 10**9
JD_UNIX_EPOCH = 2440587.5
# The ISS on 2019-12-09 (epoch 16:38:29.363 UTC), as examples/teme_to_j2000.py has it.
ISS_TLE = (
    "1 25544U 98067A   19343.69339541  .00001764  00000-0  38792-4 0  9991",
    "2 25544  51.6439 211.2001 0007417  17.6667  85.6398 15.50103472202482",
)
ISS_STEP_SECONDS = 10
ISS_STEPS = 86_400 // ISS_STEP_SECONDS  # one day from the epoch
# The rate of IAU 1982 GMST (rad/s of UT1), as tempyx's teme_to_itrf takes it.
EARTH_ROTATION_RATE = 7.292115855306587e-5


# --- measuring ---------------------------------------------------------------------


def _status_kib(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise KeyError(key)


def reset_peak():
    """Sets the peak resident size to the current one; the resident size (bytes)."""
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    return _status_kib("VmRSS") * 1024


def peak():
    return _status_kib("VmHWM") * 1024


def staged(stages):
    """Runs stages (name, function of the previous stage's result) once, timed,
    with the collector off: the seconds of each and of the whole, and the peak
    of the resident size above what the process held before (bytes)."""
    gc.collect()
    gc.disable()
    before = reset_peak()
    seconds = {}
    value = None
    start = time.perf_counter()
    for name, step in stages:
        t0 = time.perf_counter()
        value = step(value)
        seconds[name] = time.perf_counter() - t0
    whole = time.perf_counter() - start
    rise = peak() - before
    gc.enable()
    return {"seconds": [whole], "stages": seconds, "peak_rise_bytes": rise}, value


def warmed(make, n):
    """make(1000) run once untimed, then make(n) run once timed."""
    small, _ = make(1000)
    staged(small)
    stages, check = make(n)
    result, value = staged(stages)
    result["n"] = n
    if check is not None:
        result.update(check(value))
    return result


# --- inputs ------------------------------------------------------------------------


def irregular_stamps(n, seed=2020):
    """n random nanosecond UTC stamps over 2020, sorted, as datetime64[ns]."""
    import numpy as np

    rng = np.random.default_rng(seed)
    start = np.datetime64("2020-01-01", "ns")
    span = 366 * NS_PER_DAY
    return start + np.sort(rng.integers(0, span, n)).astype("timedelta64[ns]")


def itrf_vectors(n, seed=2021):
    """n positions (km) about the Earth's radius, shape (n, 3)."""
    import numpy as np

    rng = np.random.default_rng(seed)
    r = rng.normal(size=(n, 3))
    return 6378.137 * r / np.linalg.norm(r, axis=1, keepdims=True)


def two_part_utc(stamps):
    """Two-part UTC Julian dates of datetime64[ns] stamps, exactly: the day's
    0h and the nanoseconds of the day as a fraction."""
    import numpy as np

    day, nanoseconds = np.divmod(stamps.astype(np.int64), NS_PER_DAY)
    return day + JD_UNIX_EPOCH, nanoseconds / NS_PER_DAY


def earth_orientation(stamps):
    """tempyx's UT1 - UTC (s) and pole (rad) at the stamps, made in pieces
    (so that the peak of the timed run is its own)."""
    import erfa_reference as ref
    import numpy as np

    import tempyx

    parts = []
    for k in range(0, len(stamps), 10**5):
        arr = tempyx.DateTimeArray.from_datetime64(stamps[k : k + 10**5])
        parts.append((arr.np.ut1_minus_utc(), arr.np.px(), arr.np.py()))
    dut1, px, py = (np.concatenate(p) for p in zip(*parts, strict=True))
    return dut1, px * ref.ARCSEC, py * ref.ARCSEC


# --- a user's workflow -------------------------------------------------------------


def workflow_tempyx(n):
    import numpy as np

    import tempyx

    stamps, r = irregular_stamps(n), itrf_vectors(n)
    return [
        ("from_datetime64", lambda _: tempyx.DateTimeArray.from_datetime64(stamps)),
        ("np.itrf_to_j2000", lambda arr: arr.np.itrf_to_j2000()),
        ("rotation", lambda m: np.einsum("nij,nj->ni", m, r)),
    ], None


def workflow_tempyx_result(stamps, r):
    import numpy as np

    import tempyx

    m = tempyx.DateTimeArray.from_datetime64(stamps).np.itrf_to_j2000()
    return np.einsum("nij,nj->ni", m, r)


def workflow_erfa(n):
    import erfa
    import erfa_reference as ref
    import numpy as np

    stamps, r = irregular_stamps(n), itrf_vectors(n)
    dut1, xp, yp = earth_orientation(stamps)

    def scales(utc):
        with ref.quiet():
            _, tt = ref.tai_and_tt(utc)
            return tt, erfa.utcut1(*utc, dut1)

    def check(r_j2000):
        # Not timed: tempyx's vectors from the same stamps.  They differ by
        # the ~40 us of UT1 that one double Julian date resolves (about
        # 2e-9 rad of Earth rotation): centimetres at the Earth's radius.
        ours = workflow_tempyx_result(stamps, r)
        return {"largest_difference_km": float(np.abs(ours - r_j2000).max())}

    return [
        ("two-part dates", lambda _: two_part_utc(stamps)),
        ("utctai, taitt, utcut1", scales),
        ("lean chain", lambda s: ref.itrf_to_j2000(s[0], s[1], xp, yp, lean=True)),
        ("rotation", lambda m: np.einsum("nij,nj->ni", m, r)),
    ], check


# --- the ISS day -------------------------------------------------------------------


def iss_grid():
    """The satellite and the day's grid from its epoch, datetime64[ns]."""
    import numpy as np
    from sgp4.api import Satrec

    sat = Satrec.twoline2rv(*ISS_TLE)
    midnight = np.datetime64("1970-01-01", "ns") + np.timedelta64(
        round((sat.jdsatepoch - JD_UNIX_EPOCH) * 86_400) * 10**9, "ns"
    )
    epoch = midnight + np.timedelta64(round(sat.jdsatepochF * NS_PER_DAY), "ns")
    grid = np.arange(
        epoch, epoch + np.timedelta64(86_400, "s"), np.timedelta64(ISS_STEP_SECONDS, "s")
    )
    return sat, grid


def propagated(sat, utc):
    error, r, v = sat.sgp4_array(*utc)
    if error.any():
        raise RuntimeError(f"sgp4 error codes {sorted(set(error[error != 0]))}")
    return r, v


def iss_tempyx(n):
    import tempyx

    sat, grid = iss_grid()
    grid = grid[:n]
    return [
        ("from_datetime64", lambda _: tempyx.DateTimeArray.from_datetime64(grid)),
        ("two-part dates", lambda arr: (arr, two_part_utc(grid))),
        ("sgp4", lambda s: (s[0], propagated(sat, s[1]))),
        ("teme_to_itrf", lambda s: s[0].teme_to_itrf(*s[1])),
    ], None


def teme_to_itrf_erfa(utc, dut1, xp, yp, r, v):
    """TEME -> ITRF states from ERFA's routines: r_GTOD = R3(GMST) r_TEME,
    v_GTOD = R3(GMST) v_TEME - omega x r_GTOD, then the pole, pom00."""
    import erfa
    import numpy as np

    gmst = erfa.gmst82(*erfa.utcut1(*utc, dut1))
    earth, pole = erfa.rz(gmst, np.eye(3)), erfa.pom00(xp, yp, 0.0)
    r_gtod = np.einsum("nij,nj->ni", earth, r)
    v_gtod = np.einsum("nij,nj->ni", earth, v) - np.cross([0.0, 0.0, EARTH_ROTATION_RATE], r_gtod)
    return np.einsum("nij,nj->ni", pole, r_gtod), np.einsum("nij,nj->ni", pole, v_gtod)


def iss_erfa(n):
    import erfa_reference as ref
    import numpy as np

    import tempyx

    sat, grid = iss_grid()
    grid = grid[:n]
    dut1, xp, yp = earth_orientation(grid)

    def transform(s):
        with ref.quiet():
            return teme_to_itrf_erfa(s[0], dut1, xp, yp, *s[1])

    def check(states):
        # Not timed: tempyx's states; again the ~40 us of UT1 of one double.
        r, v = propagated(sat, two_part_utc(grid))
        ours = tempyx.DateTimeArray.from_datetime64(grid).teme_to_itrf(r, v)
        return {
            "largest_difference_km": float(np.abs(ours[0] - states[0]).max()),
            "largest_difference_km_s": float(np.abs(ours[1] - states[1]).max()),
        }

    return [
        ("two-part dates", lambda _: two_part_utc(grid)),
        ("sgp4", lambda utc: (utc, propagated(sat, utc))),
        ("utcut1, gmst82, rz, pom00, omega x r", transform),
    ], check


# --- tempyx's NumPy entries --------------------------------------------------------


def numpy_entries():
    """Each entry once at N_NUMPY instants, pairs side by side in turn."""
    import numpy as np

    import tempyx

    n = N_NUMPY
    stamps = irregular_stamps(n)
    a, b = tempyx.DateTime(2020, 1, 1), tempyx.DateTime(2021, 1, 1)
    jd1, jd2 = two_part_utc(stamps)
    rows = np.ones((n, 3))
    tempyx.DateTimeArray.from_datetime64(stamps[:1000]).np.itrf_to_j2000()
    flip = int(os.environ.get("TEMPYX_BENCH_ROUND", "0")) % 2 == 1

    def once(call):
        return timed(call, 1)[0]

    def pair(first, second):
        if flip:
            return tuple(reversed((once(second), once(first))))
        return once(first), once(second)

    out = {"n": n, "record_bytes": RECORD_BYTES}
    out["from_datetime64"], out["linspace"] = pair(
        lambda: tempyx.DateTimeArray.from_datetime64(stamps), lambda: tempyx.linspace(a, b, n)
    )
    out["from_jd"] = once(lambda: tempyx.DateTimeArray.from_jd(jd1, jd2))
    arr = tempyx.DateTimeArray.from_datetime64(stamps)
    out["np.gast"], out["gast"] = pair(arr.np.gast, arr.gast)
    for name in ("gtod_to_itrf", "itrf_to_j2000"):
        out["np." + name], out[name] = pair(getattr(arr.np, name), getattr(arr, name))
    out["to_datetime64"] = once(arr.to_datetime64)
    out["teme_to_itrf"] = once(lambda: arr.teme_to_itrf(rows, rows))
    del arr
    # The peak of building the 10**6 instants from datetime64, above what
    # the process held: the records and what the build needs besides.
    gc.collect()
    before = reset_peak()
    arr = tempyx.DateTimeArray.from_datetime64(stamps)
    out["from_datetime64_peak_rise_bytes"] = peak() - before
    return out


# --- ISO 8601 text -----------------------------------------------------------------


def iso8601():
    """Each reader once on N_TEXTS texts, in turn (the order rotates with the round)."""
    import numpy as np

    import tempyx

    rng = np.random.default_rng(30)
    span = np.datetime64("2100-01-01", "ns").astype(np.int64)
    stamps = rng.integers(0, span, N_TEXTS).astype("datetime64[ns]")
    texts = [str(s) for s in np.datetime_as_string(stamps, unit="ns")]
    array = np.array(texts)
    readers = {
        "from_isoformat(list)": lambda: tempyx.DateTimeArray.from_isoformat(texts),
        "from_isoformat(array)": lambda: tempyx.DateTimeArray.from_isoformat(array),
        "numpy datetime64[ns]": lambda: np.array(texts, dtype="datetime64[ns]"),
        "fromisoformat loop": lambda: tempyx.DateTimeArray(
            [tempyx.DateTime.fromisoformat(s) for s in texts]
        ),
    }
    # The same instants either way, to the nanosecond.
    assert (
        tempyx.DateTimeArray.from_isoformat(texts[:1000]).to_datetime64() == stamps[:1000]
    ).all()
    for read in readers.values():
        read()
    names = list(readers)
    shift = int(os.environ.get("TEMPYX_BENCH_ROUND", "0")) % len(names)
    out = {"n": N_TEXTS}
    for name in names[shift:] + names[:shift]:
        out[name] = timed(readers[name], 1)[0]
    return out


CHILDREN = {}
for _n in WORKFLOW_SIZES:
    CHILDREN[f"workflow-tempyx-{_n}"] = lambda n=_n: warmed(workflow_tempyx, n)
    CHILDREN[f"workflow-erfa-{_n}"] = lambda n=_n: warmed(workflow_erfa, n)
CHILDREN["iss-tempyx"] = lambda: warmed(iss_tempyx, ISS_STEPS)
CHILDREN["iss-erfa"] = lambda: warmed(iss_erfa, ISS_STEPS)
CHILDREN["numpy"] = numpy_entries
CHILDREN["iso8601"] = iso8601
