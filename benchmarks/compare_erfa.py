"""tempyx against pyerfa on the same work, one process per work, plus the
native microbenchmarks; prints a table of medians and ratios.

Works (each run timed in a fresh process, after one small untimed warm-up
run; the repeats alternate between the works):

a. GAST for N = 10**6 UTC instants evenly spaced over one year.
   tempyx: ``tempyx.linspace(a, b, N).gast()``: N Julian-date conversions,
   N full instant set-ups (time scales, leap seconds, Earth orientation,
   GMST, the 106-term nutation series, GAST) and the list of floats.
   pyerfa: for the same UTC Julian dates (tempyx's ``jd_utc()``) and the same
   UT1 - UTC (tempyx's ``ut1_minus_utc()``), both given as numpy arrays and
   prepared outside the timing: ``utctai`` and ``taitt`` (TT), ``utcut1``
   (UT1), ``gmst82(UT1) + eqeq94(TT)``.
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

The native microbenchmarks (Google Benchmark, one instant per iteration,
repetitions randomly interleaved) come from the executable given with
--native.

Usage: compare_erfa.py [--repeats R] [--native PATH] [--json OUT]
"""

import argparse
import gc
import json
import os
import statistics
import subprocess
import sys
import time

N_GAST = 10**6
N_MATRIX = 10**5


def bounds(tempyx):
    return tempyx.DateTime(2020, 1, 1), tempyx.DateTime(2021, 1, 1)


def timed(run, repeats):
    """Seconds per run for `repeats` runs; results are dropped outside the timing."""
    times = []
    for _ in range(repeats):
        gc.collect()
        gc.disable()
        start = time.perf_counter()
        result = run()
        elapsed = time.perf_counter() - start
        gc.enable()
        del result
        times.append(elapsed)
    return times


# --- the works ------------------------------------------------------------------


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

    jd, dut1 = gast_inputs(n)

    def run():
        tai1, tai2 = erfa.utctai(jd, 0.0)
        tt1, tt2 = erfa.taitt(tai1, tai2)
        ut11, ut12 = erfa.utcut1(jd, 0.0, dut1)
        return erfa.gmst82(ut11, ut12) + erfa.eqeq94(tt1, tt2)

    return run


def matrix_array(n):
    import tempyx

    a, _ = bounds(tempyx)
    return tempyx.linspace(a, tempyx.DateTime(2020, 12, 31), n)


def matrices_tempyx(n):
    arr = matrix_array(n)
    return lambda: arr.itrf_to_j2000()


def matrix_inputs(n):
    import numpy as np

    arr = matrix_array(n)
    arcsecond = np.pi / 180 / 3600
    return (
        np.array(arr.jd_tt()),
        np.array(arr.jd_ut1()),
        np.array(arr.px()) * arcsecond,
        np.array(arr.py()) * arcsecond,
    )


def erfa_chain(n, lean):
    import erfa
    import numpy as np

    tt, ut1, xp, yp = matrix_inputs(n)
    identity = np.broadcast_to(np.eye(3), (n, 3, 3))

    def run():
        p = erfa.pmat76(tt, 0.0)
        dpsi, deps = erfa.nut80(tt, 0.0)
        eps = erfa.obl80(tt, 0.0)
        nut = erfa.numat(eps, dpsi, deps)
        if lean:
            angle = erfa.gmst82(ut1, 0.0) + dpsi * np.cos(eps)
        else:
            angle = erfa.gst94(ut1, 0.0)
        r = erfa.rz(angle, identity)
        w = erfa.pom00(xp, yp, 0.0)
        return erfa.tr(erfa.rxr(w, erfa.rxr(r, erfa.rxr(nut, p))))

    return run


WORKS = {
    "a-tempyx": (gast_tempyx, N_GAST),
    "a-erfa": (gast_erfa, N_GAST),
    "b-tempyx": (matrices_tempyx, N_MATRIX),
    "b-erfa": (lambda n: erfa_chain(n, lean=False), N_MATRIX),
    "b-erfa-lean": (lambda n: erfa_chain(n, lean=True), N_MATRIX),
}


def child(work, repeats, n=None):
    make, default_n = WORKS[work]
    n = default_n if n is None else n
    make(1000)()  # warm-up: imports, first conversions
    run = make(n)
    print(json.dumps({"work": work, "n": n, "seconds": timed(run, repeats)}))


def agreement():
    """Largest differences between the two libraries' results (not timed)."""
    import numpy as np

    n = 2000
    gast_t = np.array(gast_tempyx(n)())
    gast_e = gast_erfa(n)()
    dg = np.max(np.abs(np.angle(np.exp(1j * (gast_t - gast_e)))))
    m_t = np.array(matrices_tempyx(n)())
    m_e = erfa_chain(n, lean=False)()
    m_l = erfa_chain(n, lean=True)()
    return dg, np.max(np.abs(m_t - m_e)), np.max(np.abs(m_t - m_l))


# --- the parent ------------------------------------------------------------------


def run_child(work, repeats):
    out = subprocess.run(
        [sys.executable, __file__, "--child", work, "--repeats", str(repeats)],
        check=True,
        capture_output=True,
        text=True,
    )
    return json.loads(out.stdout.strip().splitlines()[-1])


def native(path, repeats):
    out = subprocess.run(
        [
            path,
            f"--benchmark_repetitions={repeats}",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_report_aggregates_only=true",
            "--benchmark_format=json",
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    medians = {}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3}[b["time_unit"]]
            medians[b["run_name"]] = b["real_time"] * scale
    return medians


def fmt_time(seconds):
    if seconds >= 1:
        return f"{seconds:.3f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.2f} us"
    return f"{seconds * 1e9:.0f} ns"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--native", help="path of the native benchmark executable")
    parser.add_argument("--json", help="write the medians to this file")
    parser.add_argument("--child", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        child(args.child, args.repeats)
        return

    # Each repeat runs every work once, each in a fresh process, so that a
    # change of load on the machine reaches both libraries alike.
    seconds = {w: [] for w in WORKS}
    for _ in range(args.repeats):
        for w in WORKS:
            seconds[w] += run_child(w, 1)["seconds"]
    med = {w: statistics.median(s) for w, s in seconds.items()}
    rows = [
        ("a  GAST, 10^6 instants", "a-tempyx", "a-erfa", N_GAST),
        ("b  ITRF->J2000, 10^5 instants", "b-tempyx", "b-erfa", N_MATRIX),
        ("b  lean pyerfa chain (one nutation)", "b-tempyx", "b-erfa-lean", N_MATRIX),
    ]
    lines = [
        f"medians of {args.repeats} runs, each run of each work in its own process",
        "",
        "| work | tempyx | pyerfa | per instant (tempyx / pyerfa) | speed-up |",
        "|---|---|---|---|---|",
    ]
    summary = {"repeats": args.repeats, "seconds": seconds, "medians_s": med}
    for label, t, e, n in rows:
        ratio = med[e] / med[t]
        summary[f"ratio {e}"] = ratio
        lines.append(
            f"| {label} | {fmt_time(med[t])} | {fmt_time(med[e])} "
            f"| {fmt_time(med[t] / n)} / {fmt_time(med[e] / n)} | {ratio:.1f}x |"
        )
    if args.native:
        nat = native(args.native, args.repeats)
        summary["native_median_s"] = nat
        lines += [
            "",
            "| native (Google Benchmark, per call) | median |",
            "|---|---|",
        ]
        lines += [f"| {name} | {fmt_time(s)} |" for name, s in nat.items()]
        for fast in ("BM_nutation_fast", "BM_nutation_fast_portable"):
            if fast in nat and "BM_nutation_direct" in nat:
                ratio = nat["BM_nutation_direct"] / nat[fast]
                summary[f"ratio nutation direct/{fast}"] = ratio
                lines.append(f"| BM_nutation_direct / {fast} | {ratio:.1f}x |")
    dg, dm, dl = agreement()
    lines += [
        "",
        (
            f"agreement (not timed): GAST {dg:.1e} rad; matrices {dm:.1e} (gst94 chain), "
            f"{dl:.1e} (lean chain)"
        ),
    ]
    print("\n".join(lines))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(summary, f, indent=2)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
