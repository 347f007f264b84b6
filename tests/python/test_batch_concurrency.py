"""Batch calls release the interpreter lock, honour Ctrl-C while they run, and
never let Python code reach a half-built result.

The interruption and import cases run in a child interpreter, since they
install signal handlers, import hooks and a first import of NumPy.
"""

import re
import threading
import time

import pytest
from child import run_child, under_asan

import tempyx
from tempyx import DateTime, linspace

INTERRUPT_CHILD = """
    import signal

    import numpy
    import tempyx
    from tempyx import DateTime, TimeDelta

    a, b = DateTime(1800, 1, 1), DateTime(2300, 1, 1)
    ticks = 0

    def tick(signum, frame):
        # SIGALRM arrives every 10 ms; the third one interrupts.  While a call
        # holds the interpreter lock to its end, the handler runs only after
        # it, once however many signals arrived, and the call returns normally.
        global ticks
        ticks += 1
        if ticks == 3:
            signal.setitimer(signal.ITIMER_REAL, 0, 0)
            raise KeyboardInterrupt

    signal.signal(signal.SIGALRM, tick)
    calls = {
        "linspace": lambda: tempyx.linspace(a, b, 10**7),
        "arange": lambda: tempyx.arange(a, b, TimeDelta(seconds=1500)),
        "itrf_to_j2000": lambda arr=tempyx.linspace(a, b, 10**6): arr.itrf_to_j2000(),
    }
    for name, call in calls.items():
        ticks = 0
        signal.setitimer(signal.ITIMER_REAL, 0.01, 0.01)
        try:
            result = call()
        except KeyboardInterrupt:
            print(name, "interrupted")
        else:
            print(name, "finished", len(result))
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0, 0)
"""


def test_ctrl_c_interrupts_long_batch_calls_while_they_run():
    out = run_child(INTERRUPT_CHILD).split("\n")
    assert out[:3] == [
        "linspace interrupted",
        "arange interrupted",
        "itrf_to_j2000 interrupted",
    ]


# Only the main thread runs signal handlers, so the batch loops of other
# threads skip their signal polls; a threading module that is missing or
# answers nonsense must leave the main thread's polls in place.
MISLEADING_THREADING = {
    "missing": "import sys; sys.modules.pop('threading', None)",
    "raises": "import threading\n"
    "def boom(): raise RuntimeError('no main thread')\n"
    "threading.main_thread = boom",
    "ident not an int": "import threading, types\n"
    "threading.main_thread = lambda: types.SimpleNamespace(ident='main')",
    "ident too large": "import threading, types\n"
    "threading.main_thread = lambda: types.SimpleNamespace(ident=2**80)",
}


@pytest.mark.parametrize("case", MISLEADING_THREADING)
def test_ctrl_c_interrupts_whatever_threading_says(case):
    patch = MISLEADING_THREADING[case]
    script = INTERRUPT_CHILD.replace(
        "    a, b = DateTime(1800",
        "    " + patch.replace("\n", "\n    ") + "\n    a, b = DateTime(1800",
    )
    out = run_child(script).split("\n")
    assert out[:2] == ["linspace interrupted", "arange interrupted"], case


def test_other_threads_run_during_a_batch_call():
    beats = 0
    stop = threading.Event()

    def heartbeat():
        nonlocal beats
        while not stop.is_set():
            beats += 1
            time.sleep(0.002)

    thread = threading.Thread(target=heartbeat)
    thread.start()
    try:
        time.sleep(0.02)
        a, b = DateTime(1900, 1, 1), DateTime(2100, 1, 1)
        counts = []
        before = beats
        arr = linspace(a, b, 10**6)
        counts.append(beats - before)
        before = beats
        arr.mod_to_tod()
        counts.append(beats - before)
    finally:
        stop.set()
        thread.join()
    # A call that held the lock throughout would let the heartbeat beat at
    # most once or twice.
    assert min(counts) >= 5, counts


def test_concurrent_batches_give_the_results_of_one_thread():
    a, b = DateTime(1990, 1, 1), DateTime(2030, 1, 1)
    bounds = [(a, b, 300001), (b, a, 200003), (a, DateTime(1990, 1, 2), 100000)]
    expected = [(linspace(*args).gast(), linspace(*args)[-1].itrf_to_j2000()) for args in bounds]
    results = [None] * len(bounds)

    def work(k):
        arr = linspace(*bounds[k])
        results[k] = (arr.gast(), arr.itrf_to_j2000()[-1])

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(bounds))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for (gast, last), (want_gast, want_last) in zip(results, expected):
        assert gast == want_gast
        assert last.tobytes() == want_last.tobytes()
    # Lists of this size have their storage faulted in ahead, outside the lock.
    arr = linspace(*bounds[0])
    assert [expected[0][0][i] for i in (0, 131071, 300000)] == [
        arr[i].gast for i in (0, 131071, 300000)
    ]


NUMPY_IMPORT_CHILD = """
    import gc
    import sys
    import threading
    import time
    import tempyx

    assert "numpy" not in sys.modules

    def walk_lists():
        for obj in gc.get_objects():
            if type(obj) is list:
                for item in obj:
                    pass

    class WalkDuringImport:
        # An import hook: while NumPy is imported, walks every list there is.
        def find_spec(self, name, path=None, target=None):
            if name.startswith("numpy"):
                walk_lists()
            return None

    sys.meta_path.insert(0, WalkDuringImport())
    stop = False

    # The walker takes the lock only where the main thread lets it go (file
    # reads of the import, the batch's native loop), never in the middle of
    # the main thread's Python code: a tuple that CPython is still resizing
    # must not be reachable from gc.get_objects(), or CPython's own
    # _PyTuple_Resize fails with a SystemError.
    sys.setswitchinterval(1000)

    def walker():
        while not stop:
            walk_lists()
            time.sleep(0)

    thread = threading.Thread(target=walker)
    thread.start()
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    try:
        matrices = tempyx.DateTimeArray([t] * 2000).itrf_to_j2000()
    finally:
        stop = True
        thread.join()
    assert "numpy" in sys.modules
    assert len(matrices) == 2000 and matrices[-1].tobytes() == t.itrf_to_j2000().tobytes()
    print("ok")
"""


@pytest.mark.parametrize("attempt", range(3))
def test_first_matrix_of_a_process_shows_python_no_half_built_list(attempt):
    assert run_child(NUMPY_IMPORT_CHILD).strip() == "ok"


@pytest.mark.parametrize(
    ("call", "message"),
    [
        (
            lambda a, far: linspace(a, far, 10**7),
            "linspace: the last instant's Julian date 1.0000000000000001e+300 is not finite",
        ),
        (
            lambda a, far: linspace(far, a, 10**7),
            "linspace: the first instant's Julian date 1.0000000000000001e+300 is not finite",
        ),
        (
            lambda a, far: tempyx.arange(far.__class__(2020, 1, 1), far, tempyx.days(10**4)),
            "arange: the last instant's Julian date 299",
        ),
    ],
)
def test_sequences_refuse_a_bound_without_calendar_date_before_building(call, message):
    a = DateTime(2020, 1, 1)
    far = DateTime(2020, 1, 1)
    far.jd_utc = 1e300 if message.startswith("linspace") else 3e9
    with pytest.raises(ValueError, match=re.escape(message)):
        call(a, far)


@pytest.mark.skipif(under_asan(), reason="AddressSanitizer aborts on a failed operator new")
def test_sequences_name_the_function_when_memory_cannot_hold_them():
    with pytest.raises(MemoryError, match="linspace: 2147483647 instants"):
        linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 2**31 - 1)
