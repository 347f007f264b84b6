"""A program that ends, or is interrupted, while other threads are inside
batch calls exits with its own status: the interpreter ends such threads as
they come back for the lock, and nothing in the library may turn that into
an abort.

Each case runs in several child interpreters at once; each child's threads
loop over one batch entry while the main thread ends the program."""

import functools
import os
import signal
import textwrap

import pytest
from child import EMULATOR, child_statuses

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
# `items` (a list of 20000 instants), `seq` (a sequence of them whose
# items Python code reads), `rows` (20000 state vectors), `Rows()` (the
# same through an __array__ that is Python code), `seconds` (20000
# integers), `stamps` (20000 datetime64 values); `texts`, `text_array` and
# `text_seq` hold the instants' ISO 8601 texts as `items` and `seq` hold
# them, and `aware` is a datetime whose utcoffset() runs Python code.
ENTRIES = {
    "linspace": "tempyx.linspace(a, b, 200_000)",
    "arange": "tempyx.arange(a, b, tempyx.TimeDelta(hours=6))",
    "DateTimeArray(list)": "tempyx.DateTimeArray(items)",
    "DateTimeArray(seq)": "tempyx.DateTimeArray(seq)",
    "jd_utc": "arr.jd_utc()",
    "gast": "arr.gast()",
    "ut1_minus_utc": "arr.ut1_minus_utc()",
    "itrf_to_j2000": "arr.itrf_to_j2000()",
    "gtod_to_itrf": "arr.gtod_to_itrf()",
    "teme_to_gtod": "arr.teme_to_gtod()",
    "tod_to_teme": "arr.tod_to_teme()",
    "mod_to_tod": "arr.mod_to_tod()",
    "j2000_to_mod": "arr.j2000_to_mod()",
    "np.itrf_to_j2000": "arr.np.itrf_to_j2000()",
    "to_datetime64": "arr.to_datetime64()",
    "teme_to_itrf(__array__)": "arr.teme_to_itrf(Rows(), rows)",
    "from_datetime64": "tempyx.DateTimeArray.from_datetime64(stamps)",
    "from_jd": "tempyx.DateTimeArray.from_jd(2451545.0, seconds / 86400)",
    "from_fields": "tempyx.DateTimeArray.from_fields(2000, 1, 1, 0, 0, seconds)",
    "from_isoformat(list)": "tempyx.DateTimeArray.from_isoformat(texts)",
    "from_isoformat(array)": "tempyx.DateTimeArray.from_isoformat(text_array)",
    "from_isoformat(seq)": "tempyx.DateTimeArray.from_isoformat(text_seq)",
    "from_datetime(tzinfo)": "tempyx.DateTime.from_datetime(aware)",
}

SETUP = """
    import builtins
    import datetime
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
    seconds = numpy.arange(20_000)
    stamps = seconds.astype("M8[s]")
    running = threading.Semaphore(0)

    class Items:
        def __init__(self, values):
            self.values = values

        def __len__(self):
            time.sleep(0)  # lets the lock go: where the interpreter may end the thread
            return len(self.values)

        def __getitem__(self, i):
            return self.values[i]

    seq = Items(items)
    rows = numpy.ones((20_000, 3))

    class Rows:
        def __array__(self, dtype=None, copy=None):
            return rows

    texts = [t.isoformat() for t in items]
    text_array = numpy.array(texts)
    text_seq = Items(texts)

    class Zone(datetime.tzinfo):
        def utcoffset(self, dt):
            time.sleep(0)
            return datetime.timedelta(hours=2)

    aware = datetime.datetime(2020, 5, 17, 8, 30, tzinfo=Zone())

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
# The interpreter layouts a program may exit in: a sub-interpreter created and
# destroyed before the threads start (from then on PyGILState_Check answers
# yes in every thread), or one still alive at exit.
INTERPRETERS = """
    try:
        import _xxsubinterpreters as interpreters  # 3.12
    except ImportError:
        import _interpreters as interpreters  # 3.13
"""
LAYOUTS = {
    "sub-interpreter destroyed": "interpreters.destroy(interpreters.create())",
    "sub-interpreter alive": "alive = interpreters.create()",
}
# A float list, a matrix list, an array from a sequence, an array built
# without the lock and one built from NumPy's input.
LAYOUT_ENTRIES = ["gast", "itrf_to_j2000", "DateTimeArray(list)", "linspace", "from_datetime64"]


def exit_statuses(body, prelude=""):
    source = textwrap.dedent(prelude) + textwrap.dedent(SETUP) + textwrap.dedent(body)
    return child_statuses(source, RUNS)


@pytest.mark.parametrize("entry", CASES)
def test_sys_exit_while_a_thread_runs_a_batch_exits_with_its_status(entry):
    for status, err in exit_statuses(EXIT_CHILD.format(entry=ENTRIES[entry])):
        assert status == 3, err


@pytest.mark.parametrize("entry", CASES)
def test_uncaught_ctrl_c_while_threads_run_batches_exits_as_interrupted(entry):
    for status, err in exit_statuses(INTERRUPT_CHILD.format(entry=ENTRIES[entry])):
        assert status == -signal.SIGINT, err
        assert "KeyboardInterrupt" in err


def layout_prelude(layout):
    return textwrap.dedent(INTERPRETERS) + LAYOUTS[layout] + "\n"


@functools.cache
def python_exits_with_its_status(layout):
    """Whether a pure-Python program exits 3 in that layout while daemon
    threads loop: Python 3.12 itself aborts with a sub-interpreter alive
    ("PyInterpreterState_Delete: remaining subinterpreters")."""
    body = EXIT_CHILD.format(entry="sum(range(1000))")
    return all(status == 3 for status, _ in exit_statuses(body, layout_prelude(layout)))


@pytest.mark.parametrize("entry", LAYOUT_ENTRIES)
@pytest.mark.parametrize("layout", LAYOUTS)
def test_sys_exit_in_every_interpreter_layout_exits_with_its_status(layout, entry):
    if EMULATOR and entry != "linspace":
        pytest.skip(f"under {EMULATOR}: only linspace in each layout, for time")
    if not python_exits_with_its_status(layout):
        pytest.skip(f"a pure-Python program does not exit with its status there ({layout})")
    body = EXIT_CHILD.format(entry=ENTRIES[entry])
    for status, err in exit_statuses(body, layout_prelude(layout)):
        assert status == 3, err


# The first matrix of the process, or the first array built from NumPy's
# input, imports NumPy: a thread that is inside that import (Python code run
# from the library) when the program exits.  One
# thread only: a second one waiting for the import lock that the first holds
# when it is ended may crash Python 3.12 itself (it reads the lock without
# the interpreter lock, while finalisation frees it).
FIRST_IMPORT_CHILD = """
    import sys
    import threading
    import time

    import tempyx

    arr = tempyx.linspace(tempyx.DateTime(1900, 1, 1), tempyx.DateTime(2100, 1, 1), 2_000)
    julian_dates = [2451545.0 + i / 8 for i in range(2_000)]
    rows = [[7000.0, 0.0, 0.0]] * 2_000

    def loop():
        while True:
            {entry}

    threading.Thread(target=loop, daemon=True).start()
    time.sleep({delay})
    sys.exit(3)
"""


# The entry of each kind: a list of matrices, one instant's matrix, a NumPy
# result, state vectors and a builder, whose inputs are lists that they give
# to NumPy.
FIRST_NUMPY_CALLS = {
    "itrf_to_j2000": "arr.itrf_to_j2000()",
    "DateTime.itrf_to_j2000": "arr[0].itrf_to_j2000()",
    "np.gtod_to_itrf": "arr.np.gtod_to_itrf()",
    "teme_to_itrf": "arr.teme_to_itrf(rows, rows)",
    "from_jd": "tempyx.DateTimeArray.from_jd(julian_dates)",
}


@pytest.mark.parametrize("call", FIRST_NUMPY_CALLS)
@pytest.mark.parametrize("delay", [0.0, 0.02, 0.1])
def test_sys_exit_while_a_thread_imports_numpy_for_its_first_matrix(delay, call):
    if EMULATOR and (delay != 0.0 or call != "itrf_to_j2000"):
        pytest.skip(f"under {EMULATOR}: one delay and one call, for time")
    source = FIRST_IMPORT_CHILD.format(delay=delay, entry=FIRST_NUMPY_CALLS[call])
    for status, err in child_statuses(source, RUNS):
        assert status == 3, err
