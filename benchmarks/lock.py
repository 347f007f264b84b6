"""The interpreter lock, signals and waits: tempyx on two threads, Ctrl-C
during a batch, the waits of other threads during each batch entry, a batch
beside busy threads, and the same on a deliberately loaded machine.  Run by
benchmarks/compare_erfa.py, each child in a fresh process.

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
"""

import gc
import os
import signal
import subprocess
import sys
import threading
import time

from libraries import N_GAST, gast_tempyx
from timing import bounds, timed

N_INTERRUPT = 2 * 10**6
N_THREADS_BUILD = 2 * 10**6


def threads():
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


def interrupt():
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
    array from a list, the float and the matrix accessors (their lists), then
    the arrays from NumPy and text, two NumPy results and the state vectors."""
    import numpy as np

    a, b = bounds(tempyx)
    arr = tempyx.linspace(a, b, N_WAITS)
    items = [arr[i] for i in range(N_WAITS)]
    step = tempyx.TimeDelta(seconds=31, nanoseconds=622_400_000)  # a year in N_WAITS steps
    entries = {
        "linspace": lambda: tempyx.linspace(a, b, N_WAITS),
        "arange": lambda: tempyx.arange(a, b, step),
        "DateTimeArray(list)": lambda: tempyx.DateTimeArray(items),
    }
    # The twenty batch accessors, named alike on the array and on arr.np.
    names = [n for n in dir(arr.np) if not n.startswith("_")]
    for name in sorted(names, key=lambda n: ("_to_" in n, n)):
        entries[name] = getattr(arr, name)
    stamps = arr.to_datetime64()
    day, nanoseconds = np.divmod(stamps.astype(np.int64), 86_400 * 10**9)
    jd1, jd2 = day + 2440587.5, nanoseconds / 86_400e9
    texts = list(np.datetime_as_string(stamps))
    seconds = nanoseconds // 10**9 + 86_400 * (day - day[0])  # carried into days
    rows = np.ones((N_WAITS, 3))
    entries.update(
        {
            "from_datetime64": lambda: tempyx.DateTimeArray.from_datetime64(stamps),
            "from_jd": lambda: tempyx.DateTimeArray.from_jd(jd1, jd2),
            "from_fields": lambda: tempyx.DateTimeArray.from_fields(2020, 1, 1, 0, 0, seconds),
            "from_isoformat": lambda: tempyx.DateTimeArray.from_isoformat(texts),
            "np.gast": arr.np.gast,
            "np.itrf_to_j2000": arr.np.itrf_to_j2000,
            "to_datetime64": arr.to_datetime64,
            "teme_to_itrf": lambda: arr.teme_to_itrf(rows, rows),
        }
    )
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


def waits():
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


def beside():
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


def loaded():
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


CHILDREN = {
    "threads": threads,
    "interrupt": interrupt,
    "waits": waits,
    "beside": beside,
    "loaded": loaded,
}
