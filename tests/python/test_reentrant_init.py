"""__init__ entered again, on the same instance, while it converts its arguments.

Python code that runs inside an argument conversion (an __index__ for DateTime and TimeDelta, a
sequence's __getitem__ for DateTimeArray) can call __init__ on the instance being initialised,
directly or from a subclass's __init__ that hands self to such an object.  The inner call
completes; the outer one then raises TypeError and builds nothing, so no native value leaks and
the instance keeps the inner call's value.  Each reproducer runs in a child interpreter, since
the fault it guards against aborted the interpreter when the instance was deallocated.
"""

import child
import pytest

# Defines reentered(cls, subclass), which runs one re-entrant construction and returns the text
# of the outer call's exception and the instance's text form ("" when a subclass's construction
# failed and left no instance), and reentrant_round(), which runs all six kinds once.  Also run
# by tests/sanitize/python_leaks.py under LeakSanitizer.
SETUP = r"""
import gc
import tempyx
from tempyx import DateTime, DateTimeArray, TimeDelta


class Reenter:
    # An int (through __index__) and a one-item sequence (through __getitem__) whose conversion
    # first calls cls.__init__(target, *inner).
    def __init__(self, target, cls, inner):
        self.target, self.cls, self.inner = target, cls, inner

    def initialise(self):
        self.cls.__init__(self.target, *self.inner)

    def __index__(self):
        self.initialise()
        return 5

    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i != 0:
            raise IndexError(i)
        self.initialise()
        return DateTime(2001, 2, 3)


INNER = {
    DateTime: (2000, 1, 1),
    TimeDelta: (1, 2, 3),
    DateTimeArray: ([DateTime(2000, 1, 1), DateTime(2000, 1, 2)],),
}


def outer_arguments(cls, target):
    hook = Reenter(target, cls, INNER[cls])
    return (1999, hook, 1) if cls is DateTime else (hook,)


def text(obj):
    if isinstance(obj, DateTimeArray):
        return ", ".join(str(obj[i]) for i in range(len(obj)))
    return str(obj)


def reentered(cls, subclass):
    if subclass:

        class Sub(cls):
            def __init__(self):
                cls.__init__(self, *outer_arguments(cls, self))

        try:
            obj = Sub()
        except TypeError as e:
            return f"TypeError: {e}", ""
        return "no exception", text(obj)
    obj = cls.__new__(cls)
    try:
        cls.__init__(obj, *outer_arguments(cls, obj))
        outcome = "no exception"
    except TypeError as e:
        outcome = f"TypeError: {e}"
    result = text(obj)
    del obj
    gc.collect()
    return outcome, result


def reentrant_round():
    for cls in (DateTime, TimeDelta, DateTimeArray):
        for subclass in (False, True):
            reentered(cls, subclass)
"""

REFUSED = ".__init__: the instance was initialised while its arguments were converted"

CASES = [
    ("DateTime", False, "2000-1-1 0:0:0.0"),
    ("TimeDelta", False, "1Y 2M 3D 0h 0m 0s 0ns"),
    ("DateTimeArray", False, "2000-1-1 0:0:0.0, 2000-1-2 0:0:0.0"),
    ("DateTime", True, ""),
    ("TimeDelta", True, ""),
    ("DateTimeArray", True, ""),
]


def run_child(source, timeout=120):
    return child.run_child(source, timeout, prelude=SETUP)


@pytest.mark.parametrize(("cls", "subclass", "inner_text"), CASES)
def test_outer_init_refuses_an_instance_initialised_during_its_conversion(
    cls, subclass, inner_text
):
    out = run_child(f"""
        outcome, result = reentered({cls}, {subclass})
        print(outcome)
        print(result)
        gc.collect()
        print("survived")
        """)
    outcome, result, last = out.splitlines()
    assert outcome == f"TypeError: tempyx.{cls}{REFUSED}"
    # The inner call's value stays; a subclass whose __init__ failed leaves no object.
    assert result == inner_text
    assert last == "survived"


def test_issue_reproducer_runs_to_a_clean_exit():
    out = run_child("""
        t = tempyx.DateTime.__new__(tempyx.DateTime)
        class I:
            def __index__(self):
                tempyx.DateTime.__init__(t, 2000, 1, 1); return 5
        try:
            tempyx.DateTime.__init__(t, 1999, I(), 1)
        except TypeError as e:
            print(type(e).__name__)
        print(t, t.jd_utc, (t + tempyx.days(1)).day)
        del t
        """)
    assert out.splitlines() == ["TypeError", "2000-1-1 0:0:0.0 2451544.5 2"]


@child.linux_only("the resident size from /proc/self/statm")
@child.not_under_emulation("for time: 33,000 full garbage collections take minutes")
def test_reentrant_construction_leaks_nothing():
    # A leaked native value per round (the outer call's instant, duration or array) would add
    # far more than the bound over the rounds; the allocators' noise stays well below it.
    out = run_child("""
        import os
        def resident():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")
        if "libasan" in open("/proc/self/maps").read():
            print("skip")
            raise SystemExit
        for _ in range(500):
            reentrant_round()
        gc.collect()
        before = resident()
        for _ in range(5000):
            reentrant_round()
        gc.collect()
        print(resident() - before)
        """)
    if out.strip() == "skip":
        pytest.skip("AddressSanitizer's quarantine holds freed memory")
    assert int(out) < 1 << 20
