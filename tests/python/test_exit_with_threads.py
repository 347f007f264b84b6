"""A program that ends, or is interrupted, while other threads are inside
batch calls exits with its own status: the interpreter ends such threads as
they come back for the lock, and nothing in the library may turn that into
an abort.

Each case runs in several child interpreters at once; each child's threads
loop over one batch entry while the main thread ends the program."""

import os
import signal
import subprocess
import sys
import textwrap

import pytest
from child import EMULATOR

# Under the sanitizers (make sanitize-python preloads ASan) UBSan stops the
# child at pybind11's `catch (abi::__forced_unwind&)`, which binds a reference
# to the unwind's exception object, null for a forced unwind: a false report
# on the very path these tests take.  The plain runs (3.12 and 3.13) test it.
pytestmark = pytest.mark.skipif(
    "libasan" in os.environ.get("LD_PRELOAD", ""),
    reason="UBSan reports pybind11's catch of the forced unwind that ends the threads",
)

# Every batch entry that lets the interpreter lock go for a while, as an
# expression on `a`, `b` (two instants), `arr` (an array of 20000 instants)
# and `items` (a list of 20000 instants).
ENTRIES = {
    "linspace": "tempyx.linspace(a, b, 200_000)",
    "arange": "tempyx.arange(a, b, tempyx.TimeDelta(hours=6))",
    "DateTimeArray(list)": "tempyx.DateTimeArray(items)",
    "jd_utc": "arr.jd_utc()",
    "gast": "arr.gast()",
    "ut1_minus_utc": "arr.ut1_minus_utc()",
    "itrf_to_j2000": "arr.itrf_to_j2000()",
    "gtod_to_itrf": "arr.gtod_to_itrf()",
    "teme_to_gtod": "arr.teme_to_gtod()",
    "tod_to_teme": "arr.tod_to_teme()",
    "mod_to_tod": "arr.mod_to_tod()",
    "j2000_to_mod": "arr.j2000_to_mod()",
}

SETUP = """
    import builtins
    import os
    import signal
    import sys
    import threading
    import time

    import numpy
    import tempyx

    a, b = tempyx.DateTime(1900, 1, 1), tempyx.DateTime(2100, 1, 1)
    arr = tempyx.linspace(a, b, 20_000)
    items = [arr[i] for i in range(len(arr))]
    running = threading.Semaphore(0)

    def loop(call):
        running.release()
        while True:
            call()

    def start(*calls):
        for call in calls:
            threading.Thread(target=loop, args=(call,), daemon=True).start()
        for _ in calls:
            running.acquire()
        time.sleep(0.05)
"""

# sys.exit while a daemon thread loops; an object in builtins whose __del__
# sleeps keeps finalisation going (with the lock let go) while the thread
# comes back from the library.
EXIT_CHILD = """
    start(lambda: {entry})

    class SlowToDie:
        def __del__(self):
            time.sleep(0.3)

    builtins.slow_to_die = SlowToDie()
    sys.exit(3)
"""

# Ctrl-C, left uncaught, while two daemon threads loop.
INTERRUPT_CHILD = """
    start(lambda: {entry}, lambda: {entry})
    os.kill(os.getpid(), signal.SIGINT)
    time.sleep(5)
    print("not interrupted")
"""

# Under an emulator each child takes seconds of CPU time to start (NumPy's
# import alone): one child per case there, and three of the entries (a
# sequence, a constructor from a list, a matrix accessor), the rest skipped.
RUNS = 1 if EMULATOR else 3
EMULATED_ENTRIES = ("linspace", "DateTimeArray(list)", "itrf_to_j2000")
CASES = [
    pytest.param(
        entry,
        marks=pytest.mark.skipif(
            bool(EMULATOR) and entry not in EMULATED_ENTRIES,
            reason=f"under {EMULATOR}: only {', '.join(EMULATED_ENTRIES)}, for time",
        ),
    )
    for entry in ENTRIES
]


def exit_statuses(body):
    source = textwrap.dedent(SETUP) + textwrap.dedent(body)
    children = [
        subprocess.Popen(
            [sys.executable, "-c", source],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE,
            text=True,
        )
        for _ in range(RUNS)
    ]
    results = []
    for child in children:
        _, err = child.communicate(timeout=120)
        results.append((child.returncode, err[-2000:]))
    return results


@pytest.mark.parametrize("entry", CASES)
def test_sys_exit_while_a_thread_runs_a_batch_exits_with_its_status(entry):
    for status, err in exit_statuses(EXIT_CHILD.format(entry=ENTRIES[entry])):
        assert status == 3, err


@pytest.mark.parametrize("entry", CASES)
def test_uncaught_ctrl_c_while_threads_run_batches_exits_as_interrupted(entry):
    for status, err in exit_statuses(INTERRUPT_CHILD.format(entry=ENTRIES[entry])):
        assert status == -signal.SIGINT, err
        assert "KeyboardInterrupt" in err
