"""The library leaves the process's signal handling to the application: it
installs, wraps and restores no signal handler, so every disposition, flag
and handler is exactly what the application set, before, during and after
batch calls, in every case where a handler of its own in front of the
application's used to crash the process or change its behaviour; and Ctrl-C
still interrupts a long main-thread call promptly, and is never lost.

Each case runs in a child interpreter, where a crash cannot take the test run
down.  The dispositions are read with sigaction(2) through ctypes (the
layout of glibc's struct sigaction on Linux)."""

import os
import sys

import pytest
from child import run_child

pytestmark = pytest.mark.skipif(
    not sys.platform.startswith("linux"), reason="reads glibc's struct sigaction"
)

PRELUDE = """
import ctypes
import os
import signal
import os
import sys
import threading
import time

import numpy
import tempyx

libc = ctypes.CDLL(None, use_errno=True)
SA_SIGINFO = 0x4
SA_RESTART = 0x10000000
SA_RESETHAND = 0x80000000
SIG_DFL, SIG_IGN = 0, 1
# Handlers in C that do nothing harmful: libc's abs and labs, which take an
# int (and ignore the siginfo and context of an SA_SIGINFO call).
ABS = ctypes.cast(libc.abs, ctypes.c_void_p).value
LABS = ctypes.cast(libc.labs, ctypes.c_void_p).value


class Sigaction(ctypes.Structure):
    _fields_ = [
        ("handler", ctypes.c_void_p),
        ("mask", ctypes.c_ulong * (1024 // (8 * ctypes.sizeof(ctypes.c_ulong)))),
        ("flags", ctypes.c_int),
        ("restorer", ctypes.c_void_p),
    ]


def action(number):
    # The handler, the flags and the mask of the kernel's 64 signals (glibc
    # copies no more into the 1024-bit sigset_t).
    act = Sigaction()
    if libc.sigaction(number, None, ctypes.byref(act)) != 0:
        return None
    return (act.handler or 0, act.flags & 0xFFFFFFFF, bytes(act.mask)[:8])


def set_action(number, handler, flags):
    act = Sigaction()
    act.handler = handler
    act.flags = flags
    assert libc.sigaction(number, ctypes.byref(act), None) == 0, ctypes.get_errno()


def dispositions():
    return {number: action(number) for number in range(1, signal.NSIG)}


def differences(before, after):
    return {n: (before[n], after[n]) for n in before if before[n] != after[n]}


a, b = tempyx.DateTime(1800, 1, 1), tempyx.DateTime(2300, 1, 1)
arr = tempyx.linspace(a, b, 20_000)
arr.itrf_to_j2000()
MAIN = threading.get_ident()


def while_batches(send, calls):
    # Runs each call in the main thread while another thread calls send()
    # every millisecond (the main thread lets the lock go for its native
    # work), from 20 ms into the first call on, well inside the call.
    stop = threading.Event()

    def sender():
        time.sleep(0.02)
        while not stop.is_set():
            send()
            time.sleep(0.001)

    thread = threading.Thread(target=sender)
    thread.start()
    try:
        for call in calls:
            call()
    finally:
        stop.set()
        thread.join()


BATCHES = [
    lambda: tempyx.linspace(a, b, 300_000),
    lambda: arr.itrf_to_j2000(),
    lambda: tempyx.linspace(a, b, 100_000).gast(),
    lambda: arr.np.itrf_to_j2000(),
    lambda: tempyx.DateTimeArray.from_jd(2451545.0, numpy.arange(100_000) / 7.0),
]
"""

# Signals that are ignored, or left at their default, with SA_SIGINFO set
# (which a handler in front of them once took for "has a handler of its own"
# and called address 0 or 1 for), arrive while the main thread is inside
# batches.
IGNORED_WITH_SIGINFO = """
chosen = {
    signal.SIGPIPE: SIG_IGN,
    signal.SIGCHLD: SIG_DFL,
    signal.SIGWINCH: SIG_DFL,
    signal.SIGURG: SIG_IGN,
}
for number, disposition in chosen.items():
    set_action(number, disposition, SA_SIGINFO | SA_RESTART)
before = dispositions()


def send():
    for number in chosen:
        signal.pthread_kill(MAIN, number)


while_batches(send, BATCHES * 2)
assert differences(before, dispositions()) == {}, differences(before, dispositions())
print("ok")
"""

# A one-shot C handler (SA_RESETHAND) fires during a batch: the kernel puts
# back the default and keeps the flags the application gave; a second batch
# with the signal arriving again finds the default.
ONE_SHOT = """
set_action(signal.SIGURG, ABS, SA_RESETHAND)
before = dispositions()
while_batches(lambda: signal.pthread_kill(MAIN, signal.SIGURG), BATCHES[:1])
after = dispositions()
handler, flags, mask = before[signal.SIGURG]
assert after[signal.SIGURG] == (SIG_DFL, flags, mask), (before[signal.SIGURG], after[signal.SIGURG])
del after[signal.SIGURG], before[signal.SIGURG]
assert differences(before, after) == {}
before = dispositions()
while_batches(lambda: signal.pthread_kill(MAIN, signal.SIGURG), BATCHES)
assert differences(before, dispositions()) == {}
print("ok")
"""

# A handler that saves and calls its predecessor (faulthandler's chain=True),
# registered by another thread while the main thread is inside a batch, has
# the application's handler as predecessor; after more batches the signal
# runs both, once each.
CHAINING = """
import faulthandler

seen = []
signal.signal(signal.SIGUSR1, lambda number, frame: seen.append(number))
devnull = open(os.devnull, "w")
before = dispositions()
registered = []


def register():
    if not registered:
        faulthandler.register(signal.SIGUSR1, file=devnull, chain=True)
        registered.append(dispositions())


while_batches(register, BATCHES[:1])
assert registered
changed = differences(before, registered[0])
assert list(changed) == [signal.SIGUSR1], changed
assert differences(registered[0], dispositions()) == {}
while_batches(lambda: None, BATCHES)
assert differences(registered[0], dispositions()) == {}
os.kill(os.getpid(), signal.SIGUSR1)
time.sleep(0.05)
assert seen == [signal.SIGUSR1], seen
faulthandler.unregister(signal.SIGUSR1)
assert differences(before, dispositions()) == {}
print("ok")
"""

# Another thread changes a handler over and over while the main thread runs
# batches; the last change stands.
OTHER_THREAD_SETS = """
for round in range(6):
    last = []

    def flip():
        handler = (ABS, LABS)[len(last) % 2]
        set_action(signal.SIGUSR2, handler, SA_RESTART)
        last.append(handler)

    while_batches(flip, BATCHES[:1])
    assert action(signal.SIGUSR2)[0] == last[-1], (round, len(last))
print("ok")
"""


# faulthandler gives the thread that registers it an alternate signal stack
# of its own; ASan's runtime (make sanitize-python preloads it) unmaps a
# thread's alternate stack at its end as if it were ASan's, and stops the
# process when that fails.  The plain runs (3.12 and 3.13) test this case.
UNDER_ASAN = "libasan" in os.environ.get("LD_PRELOAD", "")


@pytest.mark.parametrize(
    "source",
    [
        IGNORED_WITH_SIGINFO,
        ONE_SHOT,
        pytest.param(
            CHAINING,
            marks=pytest.mark.skipif(
                UNDER_ASAN, reason="ASan unmaps the alternate signal stack faulthandler set"
            ),
        ),
        OTHER_THREAD_SETS,
    ],
    ids=["ignored-with-siginfo", "one-shot", "chaining", "other-thread-sets"],
)
def test_signal_handling_stays_the_applications_through_batches(source):
    assert run_child(source, prelude=PRELUDE).strip() == "ok"


# The application installs its own Ctrl-C handler from a signal handler in
# the middle of a long call; Ctrl-C, sent by another thread a moment later,
# interrupts the call well before its end (10**7 instants, seconds of work).
# The other thread sends SIGINT once the handler is in place.
HANDLER_SET_DURING_THE_CALL = """
installed = threading.Event()
sent = []


def ctrl_c(number, frame):
    raise KeyboardInterrupt


def install(number, frame):
    signal.signal(signal.SIGINT, ctrl_c)
    installed.set()


def send():
    installed.wait()
    time.sleep(0.02)
    sent.append(time.perf_counter())
    signal.pthread_kill(MAIN, signal.SIGINT)


signal.signal(signal.SIGALRM, install)
before = dispositions()
thread = threading.Thread(target=send)
thread.start()
signal.setitimer(signal.ITIMER_REAL, 0.01)
try:
    tempyx.linspace(a, b, 10**7)
    print("finished")
except KeyboardInterrupt:
    delay = time.perf_counter() - sent[0]
    print("interrupted", delay < 0.5 or delay)
thread.join()
assert differences(before, dispositions()) == {}
"""


def test_ctrl_c_stays_prompt_after_a_handler_is_set_during_the_call():
    assert run_child(HANDLER_SET_DURING_THE_CALL, prelude=PRELUDE).split() == [
        "interrupted",
        "True",
    ]


# A process forked while the main thread is inside a batch (by another
# thread, or by a signal handler the call runs) has the dispositions the
# application set, and Ctrl-C interrupts its own long calls.
# The forked child's Ctrl-C lands well before its call of 10**7 instants
# ends: within 0.5 s, or 3 s in the sanitized build (make sanitize-python
# preloads ASan), whose call is many times slower and longer.
FORK_CHILD_CHECK = """
CTRL_C_BOUND = 3.0 if "libasan" in os.environ.get("LD_PRELOAD", "") else 0.5


def in_the_forked_child(expected):
    status = 6
    try:
        status = 0 if differences(expected, dispositions()) == {} else 3
        signal.signal(signal.SIGALRM, signal.default_int_handler)
        start = time.perf_counter()
        signal.setitimer(signal.ITIMER_REAL, 0.02)
        try:
            tempyx.linspace(a, b, 10**7)
            status = status or 4
        except KeyboardInterrupt:
            if time.perf_counter() - start > CTRL_C_BOUND:
                status = status or 5
    finally:
        os._exit(status)


def wait_for(pid):
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)
"""

FORK_FROM_A_THREAD = """
import warnings

warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads running
before = dispositions()
pids = []


def fork():
    if not pids:
        pid = os.fork()
        if pid == 0:
            in_the_forked_child(before)
        pids.append(pid)


while_batches(fork, BATCHES[:1])
print(wait_for(pids[0]), differences(before, dispositions()) == {})
"""

FORK_FROM_A_HANDLER = """
pids = []


def fork(number, frame):
    pid = os.fork()
    if pid == 0:
        in_the_forked_child(before)
    pids.append(pid)


signal.signal(signal.SIGALRM, fork)
before = dispositions()
signal.setitimer(signal.ITIMER_REAL, 0.005)
tempyx.linspace(a, b, 300_000)
print(wait_for(pids[0]), differences(before, dispositions()) == {})
"""


@pytest.mark.parametrize(
    "source", [FORK_FROM_A_THREAD, FORK_FROM_A_HANDLER], ids=["from-a-thread", "from-a-handler"]
)
def test_a_process_forked_during_a_batch_keeps_the_dispositions_and_prompt_ctrl_c(source):
    assert run_child(FORK_CHILD_CHECK + source, prelude=PRELUDE).split() == ["0", "True"]


# A profile hook sends SIGINT at the first Python call made while a batch
# entry runs (a pause, the first import of NumPy, a sequence's __getitem__,
# an argument's __index__ or __float__);
# the KeyboardInterrupt its handler raises comes out of the call, or right
# after it, and is never lost.  A call that makes no Python call returns.
PROFILE_HOOK = """
class Sequence:
    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class Number:
    # An argument whose conversion runs Python code: __index__ for an int,
    # __float__ for a float.
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __float__(self):
        return float(self.value)


big = tempyx.linspace(a, b, 200_000)
items = [big[i] for i in range(0, 200_000, 4)]
# Stamps that take the builder milliseconds to copy under the lock (every
# other one of a big-endian array), so that it pauses.
stamps = numpy.arange(4_000_000).astype(">M8[s]")[::2]
# Each entry as the function the library registers and its arguments, called
# straight from the loop below: the only Python calls made while it runs are
# the library's own.
entries = {
    "linspace": (tempyx.linspace, a, b, 300_000),
    "arange": (tempyx.arange, a, b, tempyx.days(1)),
    "DateTimeArray(list)": (tempyx.DateTimeArray, items),
    "DateTimeArray(sequence)": (tempyx.DateTimeArray, Sequence(items)),
    "gast": (big.gast,),
    "jd_tt": (big.jd_tt,),
    "itrf_to_j2000": (big.itrf_to_j2000,),
    "mod_to_tod": (arr.mod_to_tod,),
    "linspace(n with __index__)": (tempyx.linspace, a, b, Number(1000)),
    "DateTime(year with __index__)": (tempyx.DateTime, Number(2000), 1, 1),
    "jd_to_datetime(jd with __float__)": (tempyx.jd_to_datetime, Number(2451545)),
    "from_datetime64": (tempyx.DateTimeArray.from_datetime64, stamps),
    "from_jd(list)": (tempyx.DateTimeArray.from_jd, [2451545.0] * 1000),
    "from_fields": (tempyx.DateTimeArray.from_fields, 2000, 1, 1, 0, 0, numpy.arange(3_000)),
}
state = {"inside": False, "sent": False}


def hook(frame, event, arg):
    if event == "call" and state["inside"] and not state["sent"]:
        state["sent"] = True
        signal.raise_signal(signal.SIGINT)


for name, (function, *arguments) in entries.items():
    for _ in range(3):
        state["sent"] = False
        outcome = "returned"
        sys.setprofile(hook)
        try:
            state["inside"] = True
            function(*arguments)
            state["inside"] = False
            sys.setprofile(None)
        except KeyboardInterrupt:
            outcome = "interrupted"
        finally:
            state["inside"] = False
            sys.setprofile(None)
        expected = "interrupted" if state["sent"] else "returned"
        assert outcome == expected, (name, outcome, state)
    print(name, outcome)
"""


def test_ctrl_c_raised_inside_the_librarys_python_calls_is_never_lost():
    out = run_child(PROFILE_HOOK, prelude=PRELUDE)
    # Each entry that holds the lock for long makes Python calls (pauses), and
    # so does the conversion of an argument that is not a plain int or float.
    for name in (
        "DateTimeArray(list)",
        "DateTimeArray(sequence)",
        "gast",
        "itrf_to_j2000",
        "linspace(n with __index__)",
        "DateTime(year with __index__)",
        "jd_to_datetime(jd with __float__)",
        "from_datetime64",
    ):
        assert f"{name} interrupted" in out, out
