"""tempyx against pyerfa, astropy and skyfield on the same work, tempyx on two
threads, Ctrl-C during a batch, the cost per stage and the native
microbenchmarks; writes every timing to a JSON file that benchmarks/report.py
renders as markdown.

Works (each run timed in a fresh process, after one small untimed warm-up
run; the repeats are interleaved: each round runs every work once, so that a
change of load on the machine reaches every library alike):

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

Beside them:

threads: work a of tempyx twice, once as two runs one after the other on one
   thread and once on two Python threads started together.  The ratio
   sequential / concurrent is the speed-up two threads give (2 on two free
   cores).  Beside it, the same for SHA-256 of 64 MiB (hashlib, without the
   interpreter lock): the speed-up two threads of pure computation get from
   the machine at that moment.
interrupt: a signal handled as Ctrl-C, 0.1 s into
   ``tempyx.linspace(a, b, 2 * 10**6)``; the delay until KeyboardInterrupt
   reaches Python, against the duration of the same call left alone.
waits: the longest time another thread waits for the interpreter lock
   during each batch entry at 10**6 instants: a heartbeat thread sleeps
   5 ms at a time, and its lateness on waking is the wait.
beside: ``tempyx.linspace(a, b, 3 * 10**6)`` in the main thread, alone and
   while another thread builds matrix lists in a loop (speed beside / alone),
   and the Ctrl-C delay of the interrupt row while two threads do so.
loaded: the machine deliberately loaded (LOAD_PER_CPU processes per CPU
   that loop in pure Python): the heartbeat's longest wait during a few
   batch entries at 10**6 instants, and during a pure-Python loop as long as
   each (what the machine and the interpreter impose on any code); and the
   delay from a signal handled as Ctrl-C, halfway into each entry, to its
   KeyboardInterrupt.
stages: the cost of work a by stage, per instant: the build
   (``linspace``) with its minor page faults, the list of floats (``gast()``
   on the built array), and the whole; the native microbenchmarks split the
   build further (benchmarks/report.py).

The native microbenchmarks (Google Benchmark, repetitions randomly
interleaved, every repetition kept) come from the executable given with
--native.

portable: works a and b of tempyx again, with the module of a portable
   build (TEMPYX_PORTABLE: no CPU dispatch, vector library or vector
   extension, the path of aarch64, macOS and MSVC builds) installed in the
   directory given with --portable, in the same rounds.

Usage: compare_erfa.py [--repeats R] [--native PATH] [--portable SITE] [--json OUT]
"""

import argparse
import gc
import json
import os
import platform
import signal
import subprocess
import sys
import threading
import time
from pathlib import Path

N_GAST = 10**6
N_MATRIX = 10**5
N_INTERRUPT = 2 * 10**6
N_THREADS_BUILD = 2 * 10**6
# astropy and skyfield take microseconds to tens of microseconds per instant:
# fewer instants keep a round short, and their cost per instant is flat there.
N_ASTROPY = 10**5
N_SKYFIELD = 2 * 10**4
SKYFIELD_CHUNK = 10**4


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
    "a-astropy": (gast_astropy, N_ASTROPY),
    "a-skyfield": (gast_skyfield, N_SKYFIELD),
    "b-tempyx": (matrices_tempyx, N_MATRIX),
    "b-erfa": (lambda n: erfa_chain(n, lean=False), N_MATRIX),
    "b-erfa-lean": (lambda n: erfa_chain(n, lean=True), N_MATRIX),
}


def child_work(work):
    make, n = WORKS[work]
    make(1000)()  # warm-up: imports, first conversions
    run = make(n)
    return {"n": n, "seconds": timed(run, 1)}


def child_threads():
    """Two runs of a large batch one after the other, and on two threads
    together (which is timed first alternates with the round): the sequence
    alone (`linspace` of 2 * 10**6 instants), the sequence with its list of
    floats (work a), and SHA-256 as the machine's reference."""
    import tempyx

    a, b = bounds(tempyx)
    gast_tempyx(1000)()
    works = {
        "build_": lambda: tempyx.linspace(a, b, N_THREADS_BUILD),
        "": gast_tempyx(N_GAST),
        "reference_": hash_work(),
    }
    together_first = int(os.environ.get("TEMPYX_BENCH_ROUND", "0")) % 2 == 1
    result = {"n": N_GAST, "n_build": N_THREADS_BUILD, "together_first": together_first}
    for key, run in works.items():
        timings = {
            "sequential": lambda run=run: timed(lambda: one_after_the_other(run), 1),
            "concurrent": lambda run=run: timed(lambda: together(run), 1),
        }
        for name in sorted(timings, reverse=not together_first):
            result[key + name] = timings[name]()
    return result


def one_after_the_other(run):
    """run() twice on this thread, each result dropped as a thread drops it."""
    run()
    run()


def together(run):
    """run() on two Python threads started together."""
    threads = [threading.Thread(target=run) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def hash_work():
    """What two cores give this process at this moment: SHA-256 of 64 MiB,
    which hashlib computes without the interpreter lock and with no memory
    traffic to speak of.  Virtual machines whose host is busy give two
    threads less than 2x; tempyx's two-thread figure reads against this."""
    import hashlib

    data = bytes(64 << 20)
    return lambda: hashlib.sha256(data).digest()


def child_interrupt():
    """Delay from a signal to KeyboardInterrupt inside a long batch call.

    The kernel delivers SIGALRM 0.1 s into the call (a Python thread could
    not send it while the call holds the interpreter lock); its handler is
    the one Python installs for SIGINT, so it behaves as Ctrl-C does."""
    import tempyx

    a, b = bounds(tempyx)
    call = timed(lambda: tempyx.linspace(a, b, N_INTERRUPT), 1)[0]
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    start = time.perf_counter()
    signal.setitimer(signal.ITIMER_REAL, 0.1)
    try:
        result = tempyx.linspace(a, b, N_INTERRUPT)
        del result
        time.sleep(1.0)  # a handler left pending by the call runs here at the latest
    except KeyboardInterrupt:
        pass
    raised = time.perf_counter()
    # A call that checks for signals raises within a small part of its
    # duration; one that does not raises only once it has returned.
    return {
        "n": N_INTERRUPT,
        "call_seconds": call,
        "delay_seconds": raised - start - 0.1,
    }


N_WAITS = 10**6
N_BESIDE = 3 * 10**6
HEARTBEAT = 0.005


def batch_entries(tempyx):
    """Every batch entry at N_WAITS instants, by name: the two sequences, the
    array from a list, the float and the matrix accessors."""
    a, b = bounds(tempyx)
    arr = tempyx.linspace(a, b, N_WAITS)
    items = [arr[i] for i in range(N_WAITS)]
    step = tempyx.TimeDelta(seconds=31, nanoseconds=622_400_000)  # a year in N_WAITS steps
    entries = {
        "linspace": lambda: tempyx.linspace(a, b, N_WAITS),
        "arange": lambda: tempyx.arange(a, b, step),
        "DateTimeArray(list)": lambda: tempyx.DateTimeArray(items),
    }
    names = [n for n in dir(arr) if not n.startswith("_")]
    for name in sorted(names, key=lambda n: ("_to_" in n, n)):
        entries[name] = getattr(arr, name)
    return entries


class Heartbeat:
    """A thread that sleeps HEARTBEAT seconds at a time and keeps, between
    start() and stop(), the longest lateness of its wake-ups: the time it
    waited for the interpreter lock (and for a core)."""

    def __init__(self):
        self.longest = 0.0
        self.beats = 0
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            start = time.perf_counter()
            time.sleep(HEARTBEAT)
            self.longest = max(self.longest, time.perf_counter() - start - HEARTBEAT)
            self.beats += 1

    def measure(self, call):
        time.sleep(2 * HEARTBEAT)
        self.longest = 0.0
        start = time.perf_counter()
        result = call()
        seconds = time.perf_counter() - start
        longest = self.longest
        del result
        return {"seconds": seconds, "longest_wait": longest}

    def stop(self):
        self.running = False
        self.thread.join()


def child_waits():
    """The longest wait of a heartbeat thread during each batch entry."""
    import tempyx

    entries = batch_entries(tempyx)
    tempyx.linspace(*bounds(tempyx), 1000).itrf_to_j2000()  # NumPy imported
    heart = Heartbeat()
    try:
        result = {"n": N_WAITS, "heartbeat": HEARTBEAT}
        for name, call in entries.items():
            gc.collect()
            result[name] = heart.measure(call)
    finally:
        heart.stop()
    return result


def child_beside():
    """The main thread's linspace of N_BESIDE instants alone and beside a
    thread that builds matrix lists; Ctrl-C beside two such threads."""
    import tempyx

    a, b = bounds(tempyx)
    arr = tempyx.linspace(a, b, 10**5)
    arr.itrf_to_j2000()
    run = lambda: tempyx.linspace(a, b, N_BESIDE)
    alone = timed(run, 1)[0]
    running = True

    def busy():
        while running:
            arr.itrf_to_j2000()

    threads = [threading.Thread(target=busy, daemon=True) for _ in range(2)]
    threads[0].start()
    time.sleep(0.05)
    gc.collect()
    before = thread_schedule()
    start = time.perf_counter()
    result = run()
    beside = time.perf_counter() - start
    after = thread_schedule()
    del result
    threads[1].start()
    time.sleep(0.05)
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    start = time.perf_counter()
    signal.setitimer(signal.ITIMER_REAL, 0.1)
    try:
        result = run()
        del result
        time.sleep(1.0)
    except KeyboardInterrupt:
        pass
    delay = time.perf_counter() - start - 0.1
    running = False
    for t in threads:
        t.join()
    result = {
        "n": N_BESIDE,
        "alone_seconds": alone,
        "beside_seconds": beside,
        "interrupt_delay_seconds": delay,
    }
    if before and after:
        running_s, runnable_s = (x - y for x, y in zip(after, before, strict=True))
        result["beside_asleep_seconds"] = beside - running_s - runnable_s
    return result


# The batch entries timed on a loaded machine: the sequence, the array from a
# list, two float accessors and a matrix method.
LOADED_ENTRIES = ["linspace", "DateTimeArray(list)", "jd_tt", "gast", "itrf_to_j2000"]
LOAD_PER_CPU = 2


def python_loop(seconds):
    """Pure Python code that holds the interpreter lock as the interpreter
    does, for `seconds`."""
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass


def interrupt_delay(call, after):
    """The delay from a signal handled as Ctrl-C, `after` seconds into
    call(), to its KeyboardInterrupt, and whether it came out of the call
    (rather than after it had returned)."""
    signal.signal(signal.SIGALRM, signal.default_int_handler)
    inside = False
    start = time.perf_counter()
    signal.setitimer(signal.ITIMER_REAL, after)
    try:
        try:
            result = call()
        except KeyboardInterrupt:
            inside = True
            raise
        del result
        time.sleep(1.0)  # a handler left pending by the call runs here at the latest
    except KeyboardInterrupt:
        pass
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
    return {"delay_seconds": time.perf_counter() - start - after, "inside": inside}


def child_loaded():
    """Waits of another thread and Ctrl-C on a deliberately loaded machine."""
    import tempyx

    entries = {k: v for k, v in batch_entries(tempyx).items() if k in LOADED_ENTRIES}
    tempyx.linspace(*bounds(tempyx), 1000).itrf_to_j2000()  # NumPy imported
    load = [
        subprocess.Popen([sys.executable, "-c", "while True: pass"])
        for _ in range(LOAD_PER_CPU * (os.cpu_count() or 1))
    ]
    result = {"n": N_WAITS, "heartbeat": HEARTBEAT, "load_processes": len(load)}
    try:
        time.sleep(0.5)
        heart = Heartbeat()
        try:
            for name, call in entries.items():
                gc.collect()
                entry = heart.measure(call)
                python = heart.measure(lambda s=entry["seconds"]: python_loop(s))
                entry["python_longest_wait"] = python["longest_wait"]
                result[name] = entry
        finally:
            heart.stop()
        for name, call in entries.items():
            gc.collect()
            result[name].update(interrupt_delay(call, result[name]["seconds"] / 2))
        result["load_average"] = os.getloadavg()[0]
    finally:
        for process in load:
            process.kill()
            process.wait()
    return result


def thread_schedule():
    """Seconds this thread has run and waited for a core (Linux schedstat),
    or None: what is left of a call's time besides them it slept, for the
    interpreter lock above all."""
    try:
        path = f"/proc/self/task/{threading.get_native_id()}/schedstat"
        with open(path) as f:
            running_ns, runnable_ns, _ = map(int, f.read().split())
    except (OSError, ValueError):
        return None
    return running_ns / 1e9, runnable_ns / 1e9


def child_stages():
    """Work a by stage, per run: build, list of floats, freeing the list and
    the array, whole; minor faults."""
    import resource

    import tempyx

    a, b = bounds(tempyx)
    tempyx.linspace(a, b, 1000).gast()
    n = N_GAST

    def faults():
        return resource.getrusage(resource.RUSAGE_SELF).ru_minflt

    gc.collect()
    gc.disable()
    f0 = faults()
    t0 = time.perf_counter()
    arr = tempyx.linspace(a, b, n)
    t1 = time.perf_counter()
    f1 = faults()
    values = arr.gast()
    t2 = time.perf_counter()
    del values
    t3 = time.perf_counter()
    del arr
    t4 = time.perf_counter()
    gc.enable()
    whole = timed(lambda: tempyx.linspace(a, b, n).gast(), 1)[0]
    return {
        "n": n,
        "build_seconds": t1 - t0,
        "build_minor_faults": f1 - f0,
        "list_seconds": t2 - t1,
        "free_list_seconds": t3 - t2,
        "free_array_seconds": t4 - t3,
        "whole_seconds": whole,
    }


CHILDREN = {
    **{w: (lambda w=w: child_work(w)) for w in WORKS},
    "threads": child_threads,
    "interrupt": child_interrupt,
    "waits": child_waits,
    "beside": child_beside,
    "loaded": child_loaded,
    "stages": child_stages,
}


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


# --- the parent ------------------------------------------------------------------


# Children that run a tempyx work with the portable build's module first on
# the path: the child's name without the suffix.
PORTABLE_SUFFIX = "-portable"
PORTABLE_WORKS = ["a-tempyx", "b-tempyx"]


def run_child(name, round_index=0, portable_site=None):
    env = {**os.environ, "TEMPYX_BENCH_ROUND": str(round_index)}
    child = name
    if name.endswith(PORTABLE_SUFFIX):
        child = name[: -len(PORTABLE_SUFFIX)]
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [portable_site, env.get("PYTHONPATH")]))
        env["TEMPYX_BENCH_EXPECT_MODULE_IN"] = str(Path(portable_site).resolve())
    out = subprocess.run(
        [sys.executable, __file__, "--child", child],
        check=True,
        capture_output=True,
        text=True,
        env=env,
    )
    return json.loads(out.stdout.strip().splitlines()[-1])


def native(path, repeats):
    """Every repetition of every native benchmark: seconds per call (and the counters)."""
    out = subprocess.run(
        [
            path,
            f"--benchmark_repetitions={repeats}",
            "--benchmark_enable_random_interleaving=true",
            "--benchmark_format=json",
        ],
        check=True,
        capture_output=True,
        text=True,
    )
    runs = {}
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    for b in json.loads(out.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        entry = runs.setdefault(b["run_name"], {"seconds": []})
        entry["seconds"].append(b["real_time"] * scale[b["time_unit"]])
        for key in ("instants", "faults_per_instant"):
            if key in b:
                entry.setdefault(key, []).append(b[key])
    return runs


def machine():
    def read(cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
        except OSError:
            return ""

    versions = {"python": platform.python_version()}
    for module in ("numpy", "erfa", "astropy", "skyfield", "astropy_iers_data"):
        try:
            versions[module] = __import__(module).__version__
        except ImportError:
            pass
    model = [
        line.split(":", 1)[1].strip()
        for line in read(["lscpu"]).splitlines()
        if line.startswith("Model name")
    ]
    root = Path(__file__).resolve().parents[1]
    return {
        "cpu": model[0] if model else platform.processor(),
        "cpu_count": os.cpu_count(),
        "kernel": platform.release(),
        "versions": versions,
        "commit": read(["git", "-C", str(root), "rev-parse", "--short", "HEAD"]),
        "dirty": bool(read(["git", "-C", str(root), "status", "--porcelain", "--untracked=no"])),
        "load_average_start": os.getloadavg(),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repeats", type=int, default=5)
    parser.add_argument("--native", help="path of the native benchmark executable")
    parser.add_argument("--json", help="write every timing to this file")
    parser.add_argument("--portable", help="directory holding a portable build's tempyx module")
    parser.add_argument(
        "--only", help="comma-separated subset of " + ",".join(CHILDREN) + " (default all)"
    )
    parser.add_argument("--child", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.child:
        expected = os.environ.get("TEMPYX_BENCH_EXPECT_MODULE_IN")
        if expected:
            import tempyx

            if not str(Path(tempyx.__file__).resolve()).startswith(expected):
                raise SystemExit(f"tempyx came from {tempyx.__file__}, not from {expected}")
        print(json.dumps(CHILDREN[args.child]()))
        return

    names = args.only.split(",") if args.only else list(CHILDREN)
    if args.portable:
        names += [w + PORTABLE_SUFFIX for w in PORTABLE_WORKS if w in names]
    summary = {"repeats": args.repeats, "machine": machine(), "started": time.time()}
    # Each round runs every child once, each in a fresh process, so that a
    # change of load on the machine reaches every library alike.
    rounds = {name: [] for name in names}
    for r in range(args.repeats):
        for name in names:
            rounds[name].append(run_child(name, r, args.portable))
            print(f"round {r + 1}/{args.repeats}: {name}", file=sys.stderr, flush=True)
    summary["children"] = rounds
    if args.native:
        summary["native"] = native(args.native, args.repeats)
    summary["agreement"] = agreement()
    summary["machine"]["load_average_end"] = os.getloadavg()
    summary["seconds_total"] = time.time() - summary["started"]
    text = json.dumps(summary, indent=1)
    if args.json:
        Path(args.json).parent.mkdir(parents=True, exist_ok=True)
        Path(args.json).write_text(text)
    else:
        print(text)


if __name__ == "__main__":
    os.environ.setdefault("PYTHONHASHSEED", "0")
    main()
