"""Batch calls release the interpreter lock, honour Ctrl-C while they run, and
never let Python code reach a half-built result.

The interruption and import cases run in a child interpreter, since they
install signal handlers, import hooks and a first import of NumPy.
"""

import functools
import re
import sys
import threading
import time

import numpy as np
import pytest
from child import not_under_emulation, run_child, under_asan

import tempyx
from tempyx import DateTime, DateTimeArray, linspace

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
    # Long enough (a few hundred milliseconds) to be interrupted inside.
    big = tempyx.linspace(a, b, 4 * 10**6)
    rows = numpy.ones((4 * 10**6, 3))
    stamps = numpy.arange(0, 10**7, dtype="M8[s]")
    calls = {
        "linspace": lambda: tempyx.linspace(a, b, 10**7),
        "arange": lambda: tempyx.arange(a, b, TimeDelta(seconds=1500)),
        "itrf_to_j2000": lambda arr=tempyx.linspace(a, b, 10**6): arr.itrf_to_j2000(),
        "DateTimeArray(list)": lambda items=[a] * 10**6: tempyx.DateTimeArray(items),
        "np.itrf_to_j2000": lambda: big.np.itrf_to_j2000(),
        "teme_to_itrf": lambda: big.teme_to_itrf(rows, rows),
        "from_datetime64": lambda: tempyx.DateTimeArray.from_datetime64(stamps),
        "from_jd": lambda: tempyx.DateTimeArray.from_jd(2451545.0, stamps.view("i8") / 86400),
        "from_fields": lambda: tempyx.DateTimeArray.from_fields(2020, 1, 1, 0, 0, stamps.view("i8")),
        "from_isoformat": lambda texts=[a.isoformat()] * 10**6: (
            tempyx.DateTimeArray.from_isoformat(texts)
        ),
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


# Signal timing: the interruptions are timed in milliseconds (SIGALRM every
# 10 or 50 ms), against calls that an emulator makes many times longer; and
# the heartbeat counts beats in a fixed 0.2 s of wall-clock time.
SIGNAL_TIMING = "signal timing (SIGALRM every few ms against the length of a call)"
# Threads racing a Python thread over hundreds of thousands of instants: each
# takes minutes of CPU under qemu (a 120 s child timeout), so not there.
RACES_FOR_TIME = "for time: threads racing over 10^5 instants take minutes"


@not_under_emulation(SIGNAL_TIMING)
def test_ctrl_c_interrupts_long_batch_calls_while_they_run():
    out = run_child(INTERRUPT_CHILD).split("\n")
    assert out[:10] == [
        "linspace interrupted",
        "arange interrupted",
        "itrf_to_j2000 interrupted",
        "DateTimeArray(list) interrupted",
        "np.itrf_to_j2000 interrupted",
        "teme_to_itrf interrupted",
        "from_datetime64 interrupted",
        "from_jd interrupted",
        "from_fields interrupted",
        "from_isoformat interrupted",
    ]


# Only the main thread runs signal handlers, so the batch loops of other
# threads skip their signal polls; the library asks the interpreter which
# thread that is, so a threading module that is missing or answers nonsense
# leaves the main thread's polls in place.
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


@not_under_emulation(SIGNAL_TIMING)
@pytest.mark.parametrize("case", MISLEADING_THREADING)
def test_ctrl_c_interrupts_whatever_threading_says(case):
    patch = MISLEADING_THREADING[case]
    script = INTERRUPT_CHILD.replace(
        "    a, b = DateTime(1800",
        "    " + patch.replace("\n", "\n    ") + "\n    a, b = DateTime(1800",
    )
    out = run_child(script).split("\n")
    assert out[:2] == ["linspace interrupted", "arange interrupted"], case


@pytest.fixture(scope="module")
def big():
    arr = linspace(DateTime(1900, 1, 1), DateTime(2100, 1, 1), 10**6)
    return arr, [arr[i] for i in range(0, 10**6, 2)]


@functools.cache
def million_rows():
    rows = np.ones((10**6, 3))
    return rows, rows


# 10**6 datetime64 stamps, big-endian and every other one of twice as many,
# which the builders copy element by element under the lock.
STAMPS = np.arange(0, 2 * 10**6, dtype="M8[s]").astype(">M8[s]")[::2]


@functools.cache
def iso_texts(count):
    """count ISO 8601 texts, as a list and as a NumPy array of str."""
    texts = [t.isoformat() for t in linspace(DateTime(1900, 1, 1), DateTime(2100, 1, 1), count)]
    return texts, np.array(texts)


# Every batch entry, on the module's array of 10**6 instants (or its list of
# 5 * 10**5, its 10**6 stamps or 5 * 10**5 texts); each holds the
# interpreter lock for at most a few hundred microseconds at a stretch, or
# lets it go for its native loop.
ENTRIES = {
    "linspace": lambda arr, items: linspace(arr[0], arr[-1], 10**6),
    "DateTimeArray(list)": lambda arr, items: tempyx.DateTimeArray(items),
    "gast": lambda arr, items: arr.gast(),
    "jd_utc": lambda arr, items: arr.jd_utc(),
    "mod_to_tod": lambda arr, items: arr.mod_to_tod(),
    "np.itrf_to_j2000": lambda arr, items: arr.np.itrf_to_j2000(),
    "teme_to_itrf": lambda arr, items: arr.teme_to_itrf(*million_rows()),
    "from_datetime64": lambda arr, items: tempyx.DateTimeArray.from_datetime64(STAMPS),
    "from_jd": lambda arr, items: tempyx.DateTimeArray.from_jd(STAMPS.view(">i8"), 0.5),
    "from_fields": lambda arr, items: tempyx.DateTimeArray.from_fields(
        2000, 1, 1, 0, 0, STAMPS.view(">i8")
    ),
    "from_isoformat(list)": lambda arr, items: DateTimeArray.from_isoformat(
        iso_texts(5 * 10**5)[0]
    ),
    "from_isoformat(array)": lambda arr, items: DateTimeArray.from_isoformat(
        iso_texts(5 * 10**5)[1]
    ),
}


@not_under_emulation("wall-clock concurrency (heartbeats counted in 0.2 s)")
@pytest.mark.parametrize("entry", ENTRIES)
def test_other_threads_run_during_a_batch_call(big, entry):
    beats = 0
    stop = threading.Event()

    def heartbeat():
        nonlocal beats
        while not stop.is_set():
            beats += 1
            time.sleep(0.002)

    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.0005)
    thread = threading.Thread(target=heartbeat)
    thread.start()
    try:
        time.sleep(0.02)
        before = beats
        calls = 0
        start = time.perf_counter()
        while calls == 0 or time.perf_counter() - start < 0.2:
            ENTRIES[entry](*big)
            calls += 1
        count = beats - before
    finally:
        stop.set()
        thread.join()
        sys.setswitchinterval(interval)
    # Calls that held the lock throughout would let the heartbeat beat about
    # once between two calls; pauses let it beat every few milliseconds.
    assert count >= 2 * calls + 4, (count, calls)


@not_under_emulation(RACES_FOR_TIME)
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


@not_under_emulation("for time: walking every object during NumPy's import takes minutes")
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


# While DateTimeArray(seq) copies a long list, it lets other threads in; one
# of them changes the list meanwhile.  Each outcome is an array of instants
# that were in the list, in its order, or a clean error.
MUTATION_CHILD = """
    import threading
    import tempyx

    a = tempyx.linspace(tempyx.DateTime(2000, 1, 1), tempyx.DateTime(2001, 1, 1), 300_000)
    original = [a[i] for i in range(len(a))]
    stranger = tempyx.DateTime(1850, 1, 1)
    changes = {
        "append": lambda items: items.append(stranger),
        "pop": lambda items: items.pop(),
        "clear": lambda items: items.clear(),
        "replace by an instant": lambda items: items.__setitem__(len(items) // 2, stranger),
        "replace by an int": lambda items: items.__setitem__(len(items) // 2, 5),
        "delete the front": lambda items: items.__delitem__(slice(0, 1000)),
    }
    first = original[0].jd_utc
    step = original[1].jd_utc - first
    for name, change in changes.items():
        outcomes = set()
        for _ in range(3):
            items = list(original)
            stop = threading.Event()

            def mutate():
                while not stop.is_set() and items:
                    change(items)

            thread = threading.Thread(target=mutate)
            thread.start()
            try:
                arr = tempyx.DateTimeArray(items)
            except (IndexError, TypeError) as e:
                outcomes.add(type(e).__name__)
                continue
            finally:
                stop.set()
                thread.join()
            jd = arr.jd_utc()
            # Instants of the list, in order: the original ones, apart from
            # the stranger, an index that only grows.
            known = [x for x in jd if x != stranger.jd_utc]
            positions = [round((x - first) / step) for x in known]
            assert positions == sorted(positions), name
            assert all(original[p].jd_utc == x for p, x in zip(positions, known)), name
            outcomes.add("array")
        print(name, sorted(outcomes))
    print("ok")
"""


@not_under_emulation(RACES_FOR_TIME)
def test_a_sequence_changed_while_it_is_copied_gives_its_instants_or_a_clean_error():
    out = run_child(MUTATION_CHILD)
    assert out.rstrip().endswith("ok"), out


# While from_isoformat copies a long list or NumPy array of texts, it lets
# other threads in; one of them changes the list, or resizes, reshapes or
# retypes the array, meanwhile.  Each outcome is the instants of texts that
# were there, in order, or a clean error, never a read of freed memory.
TEXTS_CHANGED_CHILD = """
    import threading
    import time
    import warnings

    import numpy
    import tempyx

    arr = tempyx.linspace(tempyx.DateTime(2000, 1, 1), tempyx.DateTime(2001, 1, 1), 300_000)
    original = [arr[i].isoformat() for i in range(len(arr))]
    first, last = tempyx.DateTime.fromisoformat(original[0]), arr[len(arr) - 1]
    stranger = tempyx.DateTime(1850, 1, 1)

    # Setting an array's dtype or shape is deprecated in NumPy 2.5 (and may
    # go): a change NumPy refuses is no change.
    warnings.simplefilter("ignore", DeprecationWarning)

    def resize(a):
        a.resize((len(a) - 1,), refcheck=False)

    def retype(a):
        try:
            if a.ndim == 1 and a.dtype.itemsize % 8 == 0:
                a.dtype = numpy.dtype(f"U{a.dtype.itemsize // 8}")
        except (AttributeError, TypeError, ValueError):
            pass

    def reshape(a):
        try:
            if a.ndim == 1 and len(a) % 2 == 0:
                a.shape = (2, -1)
        except (AttributeError, TypeError, ValueError):
            pass

    changes = {
        "append": (list, lambda items: items.append("1850-01-01")),
        "pop": (list, lambda items: items.pop()),
        "clear": (list, lambda items: items.clear()),
        "replace by an int": (list, lambda items: items.__setitem__(len(items) // 2, 5)),
        "replace by bad text": (list, lambda items: items.__setitem__(len(items) // 2, "bad")),
        "resize the array": (numpy.array, resize),
        "retype the array": (numpy.array, retype),
        "reshape the array": (numpy.array, reshape),
        "write the array": (numpy.array, lambda a: a.__setitem__(slice(0, 1000), "1850-01-01")),
    }
    for name, (container, change) in changes.items():
        outcomes = set()
        for _ in range(3):
            texts = container(original)
            stop = threading.Event()

            def mutate():
                time.sleep(0.002)  # into the copy, which lets it in every millisecond
                while not stop.is_set() and len(texts):
                    change(texts)

            thread = threading.Thread(target=mutate)
            thread.start()
            try:
                result = tempyx.DateTimeArray.from_isoformat(texts)
            except (IndexError, TypeError, ValueError) as e:
                outcomes.add(type(e).__name__)
                continue
            finally:
                stop.set()
                thread.join()
            jd = [x for x in result.jd_utc() if x != stranger.jd_utc]
            assert jd == sorted(jd), name
            assert all(first.jd_utc <= x <= last.jd_utc for x in jd), name
            outcomes.add("array")
        print(name, sorted(outcomes))
    print("ok")
"""


@not_under_emulation(RACES_FOR_TIME)
def test_texts_changed_while_they_are_copied_give_their_instants_or_a_clean_error():
    out = run_child(TEXTS_CHANGED_CHILD)
    assert out.rstrip().endswith("ok"), out


# A thread walks every list the garbage collector knows while long results
# are made: a list still being filled must not be among them.
GC_WALK_CHILD = """
    import gc
    import threading

    # NumPy is imported before the walk starts: its import runs Python code
    # that builds tuples by resizing them, and CPython's _PyTuple_Resize fails
    # with a SystemError when gc.get_objects() in another thread holds one.
    import numpy
    import tempyx

    arr = tempyx.linspace(tempyx.DateTime(2000, 1, 1), tempyx.DateTime(2001, 1, 1), 400_000)
    items = [arr[i] for i in range(len(arr))]
    stop = False

    def walker():
        while not stop:
            for obj in gc.get_objects():
                if type(obj) is list:
                    for item in obj:
                        pass

    thread = threading.Thread(target=walker)
    thread.start()
    try:
        for call in (arr.gast, arr.mjd_tt, arr.tod_to_teme, lambda: tempyx.DateTimeArray(items)):
            for _ in range(2):
                assert len(call()) == len(arr)
    finally:
        stop = True
        thread.join()
    print("ok")
"""


@not_under_emulation(RACES_FOR_TIME)
def test_lists_being_filled_are_hidden_from_other_threads():
    assert run_child(GC_WALK_CHILD).strip() == "ok"


# Ctrl-C reaches a main-thread batch while other threads keep the lock busy,
# and the signal handlers are those of the script before, during and after:
# a handler that installs another one, or that runs a batch itself, works as
# it would without the library.
SIGNAL_CHILD = """
    import signal
    import threading

    import numpy  # imported before the signals start, not by the first matrix
    import tempyx

    a, b = tempyx.DateTime(1800, 1, 1), tempyx.DateTime(2300, 1, 1)
    arr = tempyx.linspace(a, b, 20_000)
    stop = False

    def busy():
        while not stop:
            arr.gast()
            sum(range(1000))

    threads = [threading.Thread(target=busy) for _ in range(2)]
    for t in threads:
        t.start()
    seen = []

    def second(signum, frame):
        seen.append("second")
        signal.setitimer(signal.ITIMER_REAL, 0, 0)
        raise KeyboardInterrupt

    def first(signum, frame):
        signal.setitimer(signal.ITIMER_REAL, 0, 0)
        seen.append(len(tempyx.linspace(a, b, 200_000)))  # a batch inside the handler
        signal.signal(signal.SIGALRM, second)
        signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)

    try:
        for name, call in {
            "linspace": lambda: tempyx.linspace(a, b, 10**7),
            "itrf_to_j2000": lambda big=tempyx.linspace(a, b, 10**6): big.itrf_to_j2000(),
        }.items():
            seen.clear()
            signal.signal(signal.SIGALRM, first)
            signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)
            try:
                call()
                print(name, "finished")
            except KeyboardInterrupt:
                print(name, "interrupted", seen)
            finally:
                signal.setitimer(signal.ITIMER_REAL, 0, 0)
            assert signal.getsignal(signal.SIGALRM) is second
    finally:
        stop = True
        for t in threads:
            t.join()
    # After the calls, the script's handler alone answers the signal.
    signal.signal(signal.SIGALRM, lambda s, f: seen.append("after"))
    seen.clear()
    signal.setitimer(signal.ITIMER_REAL, 0.01)
    signal.pause() if hasattr(signal, "pause") else None
    print(seen)
"""


@not_under_emulation(SIGNAL_TIMING)
def test_ctrl_c_reaches_a_main_thread_batch_beside_busy_threads_and_handlers_stay_the_scripts():
    out = run_child(SIGNAL_CHILD).split("\n")
    assert out[:3] == [
        "linspace interrupted [200000, 'second']",
        "itrf_to_j2000 interrupted [200000, 'second']",
        "['after']",
    ], out


# Another thread writes the input rows while teme_to_itrf copies them (in
# pieces, letting other threads in between): each component of each row is
# one that the array held, before or after a write, never a torn or stale
# value from freed memory.
@not_under_emulation(RACES_FOR_TIME)
def test_input_rows_written_by_another_thread_meanwhile_give_values_they_held():
    arr = linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 300_000)
    r = np.full((len(arr), 3), 7000.0)
    v = np.full((len(arr), 3), 7.0)
    stop = threading.Event()

    def write():
        while not stop.is_set():
            for rows, value in ((r, -3000.0), (v, -1.0), (r, 7000.0), (v, 7.0)):
                rows[:] = value

    thread = threading.Thread(target=write)
    thread.start()
    try:
        results = [arr.teme_to_itrf(r, v) for _ in range(3)]
    finally:
        stop.set()
        thread.join()
    for out_r, out_v in results:
        back_r, back_v = arr.itrf_to_teme(out_r, out_v)
        assert (
            np.isclose(back_r, 7000.0, rtol=1e-12).sum()
            + np.isclose(back_r, -3000.0, rtol=1e-12).sum()
            == back_r.size
        )
        assert (
            np.isclose(back_v, 7.0, rtol=1e-9).sum() + np.isclose(back_v, -1.0, rtol=1e-9).sum()
            == back_v.size
        )


# While a builder copies a long NumPy array under the lock, it lets other
# threads in; Python code run at its first pause (a profile hook, in the
# main thread, at the call that pauses) writes, reshapes, retypes or resizes
# the array meanwhile.
# The instants built are those of the values the array held at each
# position, or the call refuses the array cleanly: nothing is read past its
# end or from freed memory.
CHANGED_CHILD = """
    import sys
    import warnings

    import numpy
    import tempyx

    warnings.simplefilter("ignore", DeprecationWarning)  # setting shape and dtype
    seconds, milliseconds = numpy.dtype(">M8[s]"), numpy.dtype(">M8[ms]")
    changes = {
        "write": lambda v: v.__setitem__(slice(None), v + numpy.timedelta64(10**6, "s")),
        "reshape": lambda v: setattr(v, "shape", (len(v) // 2, 2)),
        "retype": lambda v: setattr(v, "dtype", milliseconds),
        "resize": lambda v: v.resize(len(v) // 2, refcheck=False),
    }
    for name, change in changes.items():
        n = 10**6
        while True:
            values = numpy.arange(n).astype("M8[s]").astype(seconds)
            fired = []

            def hook(frame, event, arg):
                if event == "call" and frame.f_code.co_filename == "<tempyx pause>" and not fired:
                    fired.append(True)
                    change(values)

            sys.setprofile(hook)
            try:
                arr = tempyx.DateTimeArray.from_datetime64(values)
                outcome = "built"
            except ValueError as e:
                assert str(e) == "from_datetime64: values changed its shape or dtype while it was read", e
                outcome = "refused"
            finally:
                sys.setprofile(None)
            if fired or n >= 16 * 10**6:
                break
            n *= 2  # copied too fast to pause: longer
        assert fired, name
        if outcome == "built":
            read = numpy.rint(numpy.array(arr.mjd_utc()) * 86400 - 40587 * 86400)
            index = numpy.arange(n)
            changed = read != index
            k = int(numpy.argmax(changed)) if changed.any() else n
            assert k > 0 and not changed[:k].any(), name
            assert (read[k:] == index[k:] + 10**6).all(), name
        print(name, outcome)
"""


@not_under_emulation(RACES_FOR_TIME)
def test_an_array_changed_while_a_builder_copies_it_gives_its_values_or_a_clean_error():
    assert run_child(CHANGED_CHILD).split("\n")[:4] == [
        "write built",
        "reshape refused",
        "retype refused",
        "resize refused",
    ]
