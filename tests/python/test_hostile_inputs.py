"""Hostile inputs at every script entry point: each gives a value or a clear exception.

The cases run in child interpreters, a batch per topic, so that a crash inside the extension
fails the test that provoked it instead of killing the test run.  Each case is a Python
expression evaluated in the child; its outcome is either a short description of the value or
the exception's type name (with its message), and is compared with the expected outcome.
"""

import json
import subprocess
import sys
import textwrap

import pytest
from child import linux_only, not_under_emulation, under_asan

pytestmark = linux_only("the children cap their address space (RLIMIT_AS) and read /proc/self/maps")

I32_MAX = 2**31 - 1
I32_MIN = -(2**31)
EXTREMES = [I32_MIN, -1, 0, I32_MAX]
NOT_INT32 = ["2**31", "-2**31 - 1", "2**64", "1.5", "'1'", "None", "float('nan')"]
HOSTILE_FLOATS = ["nan", "inf", "-inf", "1e308", "-1e308", "5e-324", "-0.0"]

DATETIME_FIELDS = ["year", "month", "day", "hour", "minute", "second", "nanosecond"]
DELTA_FIELDS = ["years", "months", "days", "hours", "minutes", "seconds", "nanoseconds"]
FLOAT_FIELDS = [
    "px", "py", "gmst", "gast",
    "jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt",
]  # fmt: skip
FRAME_METHODS = [
    "gtod_to_itrf", "teme_to_gtod", "tod_to_teme", "mod_to_tod", "j2000_to_mod", "itrf_to_j2000",
]  # fmt: skip
ARRAY_ACCESSORS = [
    "jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt",
    "gast", "gmst", "py", "px", "tai_minus_utc", "ut1_minus_utc",
] + FRAME_METHODS  # fmt: skip

# Expected outcomes.  OK: any value, with nothing non-finite in what the library computed;
# "OK description": exactly that value; "TypeError" or "TypeError: text": that exception, with
# text in its message.
OK = "OK"
MATRIX = "OK matrix (3, 3)"

# Library errors come out of the extension as these; pybind11 reports argument-conversion
# failures as TypeError.
CLEAN_EXCEPTIONS = {"TypeError", "ValueError", "OverflowError", "MemoryError", "IndexError"}

# Run in each child before the cases.  Unless AddressSanitizer is loaded (it reserves terabytes
# of address space for its shadow memory), the child's address space is capped at 8 GiB so that
# an allocation the machine could satisfy still fails quickly rather than filling memory.
CHILD = r"""
import json, math, resource, sys
if "libasan" not in open("/proc/self/maps").read():
    resource.setrlimit(resource.RLIMIT_AS, (8 << 30, 8 << 30))
import tempyx
from tempyx import *

nan, inf = math.nan, math.inf
I32_MAX, I32_MIN = 2**31 - 1, -(2**31)
a = DateTime(2000, 1, 1)
b = DateTime(3000, 1, 1)
DERIVED = ("jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt",
           "gmst", "gast", "px", "py")


def overwritten(name, value):
    # An instant with one field set after construction: past any carry, or out of step with
    # the calendar fields.
    t = DateTime(2020, 5, 17, 6, 30)
    setattr(t, name, value)
    return t


def with_jd(jd):
    return overwritten("jd_utc", jd)


def uninitialised(cls):
    return cls.__new__(cls)


class SubDateTime(DateTime):
    @property
    def label(self):
        return "sub"


class NoSuperInit(DateTime):
    def __init__(self, *args):
        pass


class NoSuperInitDelta(TimeDelta):
    def __init__(self, *args):
        pass


class FakeSequence:
    # A sequence that claims any length and holds three items: instants, or the given ones.
    def __init__(self, n, items=None):
        self.n = n
        self.items = items or [DateTime(2000, 1, 1 + i) for i in range(3)]

    def __len__(self):
        return self.n

    def __getitem__(self, i):
        if 0 <= i < 3:
            return self.items[i]
        raise IndexError(i)


def FakeTexts(n):
    return FakeSequence(n, ["2000-01-01", "2000-01-02", "2000-01-03"])


def nonfinite(t):
    return any(not math.isfinite(getattr(t, name)) for name in DERIVED)


def describe(r):
    if isinstance(r, DateTime):
        return "DateTime " + str(r) + (" nonfinite" if nonfinite(r) else "")
    if isinstance(r, TimeDelta):
        return "TimeDelta " + str(r)
    if isinstance(r, DateTimeArray):
        bad = any(nonfinite(r[i]) for i in range(len(r)))
        return f"DateTimeArray len={len(r)}" + (" nonfinite" if bad else "")
    if type(r).__name__ == "ndarray":
        return f"matrix {r.shape}"
    if isinstance(r, list):
        return f"list len={len(r)}"
    return repr(r)


for label, source in json.loads(sys.stdin.read()):
    print(json.dumps({"start": label}), flush=True)
    try:
        outcome = "OK " + describe(eval(source))
    except BaseException as e:
        outcome = f"{type(e).__name__}: {e}"
    print(json.dumps({"label": label, "outcome": outcome}), flush=True)
print(json.dumps({"done": True}), flush=True)
"""


def run_batch(cases, timeout=120):
    """Runs (label, source, expected) cases in one child; returns the list of mismatches."""
    payload = json.dumps([[label, source] for label, source, _ in cases])
    proc = subprocess.run(
        [sys.executable, "-c", CHILD],
        check=False,
        input=payload,
        capture_output=True,
        text=True,
        timeout=timeout,
    )
    records = [json.loads(line) for line in proc.stdout.splitlines() if line.startswith("{")]
    outcomes = {r["label"]: r["outcome"] for r in records if "outcome" in r}
    started = [r["start"] for r in records if "start" in r]
    if proc.returncode != 0 or not any(r.get("done") for r in records):
        last = started[-1] if started else "(before the first case)"
        pytest.fail(
            f"child died with exit code {proc.returncode} during case {last!r}\n"
            + textwrap.indent(proc.stderr[-4000:], "    ")
        )
    mismatches = []
    for label, _, expected in cases:
        outcome = outcomes[label]
        if not matches(outcome, expected):
            mismatches.append(f"{label}: expected {expected!r}, got {outcome!r}")
    return mismatches


def matches(outcome, expected):
    kind = outcome.split(":", 1)[0]
    if kind not in CLEAN_EXCEPTIONS and not outcome.startswith("OK "):
        return False  # an exception the library does not document (RuntimeError, SystemError…)
    if expected == OK:
        return outcome.startswith("OK ") and "nonfinite" not in outcome
    if expected.startswith("OK "):
        return outcome == expected
    name, _, text = expected.partition(": ")
    return kind == name and text in outcome


def check(cases):
    mismatches = run_batch(cases)
    assert not mismatches, "\n".join(mismatches)


def datetime_args(position, value):
    args = [2000, 1, 1, 0, 0, 0, 0]
    args[position] = value
    return ", ".join(map(str, args))


def test_constructor_takes_any_int32_in_every_field():
    cases = [
        (f"{name}={value}", f"DateTime({datetime_args(i, value)})", OK)
        for i, name in enumerate(DATETIME_FIELDS)
        for value in EXTREMES
    ]
    cases += [
        ("all INT32_MIN", "DateTime(*[I32_MIN] * 7)", OK),
        ("nanosecond carry reaches second limit", "DateTime(1, 1, 1, 0, 0, I32_MAX, I32_MAX)",
         "OverflowError: second"),
        ("second carry into minute at its limit", "DateTime(1, 1, 1, 0, I32_MAX, 60)",
         "OverflowError: minute"),
        ("minute carry into hour at its limit", "DateTime(1, 1, 1, I32_MAX, 60)",
         "OverflowError: hour"),
        ("hour carry into day at its limit", "DateTime(1, 1, I32_MAX, 24)", "OverflowError: day"),
        ("all INT32_MAX", "DateTime(*[I32_MAX] * 7)", "OverflowError"),
        ("keywords at the extremes", "DateTime(year=I32_MIN, month=I32_MAX, day=I32_MIN)", OK),
        ("missing day", "DateTime(2000, 1)", "TypeError"),
        ("eight arguments", "DateTime(1, 1, 1, 0, 0, 0, 0, 0)", "TypeError"),
        ("unknown keyword", "DateTime(2000, 1, 1, hours=1)", "TypeError"),
    ]  # fmt: skip
    cases += [
        (f"{name}={bad}", f"DateTime({datetime_args(i, bad)})", "TypeError")
        for i, name in enumerate(DATETIME_FIELDS)
        for bad in NOT_INT32
    ]
    check(cases)


def test_julian_date_conversion_refuses_what_no_day_number_fits():
    day_max, day_min = I32_MAX, I32_MIN
    cases = [
        (f"jd {x}", f"jd_to_datetime(float('{x}'))", "ValueError")
        for x in ["nan", "inf", "-inf", "1e308", "-1e308", "1.7976931348623157e308"]
    ]
    cases += [
        ("smallest subnormal", "jd_to_datetime(5e-324)", "OK DateTime -4712-1-1 12:0:0.0"),
        ("negative subnormal", "jd_to_datetime(-5e-324)", OK),
        ("negative zero", "jd_to_datetime(-0.0)", "OK DateTime -4712-1-1 12:0:0.0"),
        ("last day number", f"jd_to_datetime({day_max} - 0.5)", OK),
        ("past the last day number", f"jd_to_datetime({day_max} + 0.5)", "ValueError"),
        ("first day number", f"jd_to_datetime({day_min} - 0.5)", OK),
        ("before the first day number", f"jd_to_datetime({day_min} - 1.0)", "ValueError"),
        ("int argument", "jd_to_datetime(2451545)", "OK DateTime 2000-1-1 12:0:0.0"),
        ("int beyond double", "jd_to_datetime(10**400)", "TypeError"),
        ("text", "jd_to_datetime('2451545')", "TypeError"),
        ("None", "jd_to_datetime(None)", "TypeError"),
        ("clock", "now()", OK),
    ]
    check(cases)


def test_durations_take_any_int32_and_refuse_the_rest():
    factories = ["years", "months", "days", "hours", "minutes", "seconds", "nanoseconds"]
    cases = [(f"{f}({v})", f"{f}({v})", OK) for f in factories for v in EXTREMES]
    cases += [(f"{f}({bad})", f"{f}({bad})", "TypeError") for f in factories for bad in NOT_INT32]
    cases += [
        ("all INT32_MAX", "TimeDelta(*[I32_MAX] * 7).total_seconds()", OK),
        ("all INT32_MIN", "TimeDelta(*[I32_MIN] * 7).total_seconds()", OK),
        ("mixed extremes", "TimeDelta(I32_MAX, I32_MIN, I32_MAX, I32_MIN, I32_MAX, I32_MIN, 1)", OK),
        ("text of extremes", "str(TimeDelta(*[I32_MIN] * 7))",
         ("OK '-2147483648Y -2147483648M -2147483648D -2147483648h -2147483648m -2147483648s "
         "-2147483648ns'")),
        ("eight components", "TimeDelta(1, 2, 3, 4, 5, 6, 7, 8)", "TypeError"),
    ]  # fmt: skip
    cases += [
        (f"set {name}={bad}", f"setattr(TimeDelta(), '{name}', {bad})", "TypeError")
        for name in DELTA_FIELDS
        for bad in NOT_INT32
    ]
    cases += [
        (f"set {name}={v}", f"setattr(TimeDelta(), '{name}', {v})", "OK None")
        for name in DELTA_FIELDS
        for v in (I32_MIN, I32_MAX)
    ]
    check(cases)


@pytest.mark.parametrize("op", ["+", "-"])
def test_arithmetic_overflow_names_the_field(op):
    sign = 1 if op == "+" else -1
    limit = "I32_MAX" if op == "+" else "I32_MIN"
    cases = []
    for field, component in zip(DATETIME_FIELDS, DELTA_FIELDS):
        cases += [
            (f"{field} leaves int32", f"overwritten('{field}', {limit}) {op} {component}(1)",
             f"OverflowError: {field}"),
            (f"{field} reaches the limit", f"overwritten('{field}', 0) {op} {component}({sign} * I32_MAX)",
             OK),
        ]  # fmt: skip
    cases += [
        ("carry after the sum", f"DateTime(1, 1, I32_MAX) {op} hours({sign} * 24)",
         "OverflowError: day"),
        ("None operand", f"a {op} None", "TypeError"),
        ("int operand", f"a {op} 1", "TypeError"),
        ("float operand", f"a {op} 1.5", "TypeError"),
        ("durations together", f"TimeDelta() {op} TimeDelta()", "TypeError"),
        ("duration first", f"days(1) {op} a", "TypeError"),
    ]  # fmt: skip
    check(cases)


def test_calendar_difference_overflow_names_the_component():
    cases = [
        (f"{component} difference", f"DateTime({datetime_args(i, 'I32_MIN')}) - DateTime({datetime_args(i, 1)})",
         f"OverflowError: {component}")
        for i, component in enumerate(DELTA_FIELDS)
    ]  # fmt: skip
    cases += [
        ("widest difference that fits",
         "DateTime(I32_MAX, I32_MAX, I32_MAX) - DateTime(0, 0, 0)",
         "OK TimeDelta 2147483647Y 2147483647M 2147483647D 0h 0m 0s 0ns"),
        ("sum of instants", "a + b", "TypeError"),
    ]  # fmt: skip
    check(cases)


def test_field_assignment_takes_any_int32_and_float():
    cases = [
        (f"set {name}={v}", f"setattr(a, '{name}', {v})", "OK None")
        for name in DATETIME_FIELDS
        for v in (I32_MIN, I32_MAX)
    ]
    cases += [
        (f"set {name}={bad}", f"setattr(a, '{name}', {bad})", "TypeError")
        for name in DATETIME_FIELDS
        for bad in NOT_INT32
    ]
    cases += [
        (f"set {name}={x}", f"setattr(a, '{name}', float('{x}'))", "OK None")
        for name in FLOAT_FIELDS
        for x in HOSTILE_FLOATS
    ]
    cases += [
        (f"set {name}=10**400", f"setattr(a, '{name}', 10**400)", "TypeError")
        for name in FLOAT_FIELDS
    ]
    check(cases)


def test_frame_methods_take_overwritten_derived_fields():
    cases = [
        (f"{method} with {name}={x}",
         f"overwritten('{name}', float('{x}')).{method}()", MATRIX)
        for name in ("px", "py", "gmst", "gast")
        for x in HOSTILE_FLOATS
        for method in FRAME_METHODS
    ]  # fmt: skip
    # Arithmetic starts again from the calendar fields, so scribbled derived fields vanish.
    cases += [
        (f"sum after {name}={x}", f"overwritten('{name}', float('{x}')) + days(1)", OK)
        for name in FLOAT_FIELDS
        for x in ("nan", "inf")
    ]
    check(cases)


@not_under_emulation(
    "these refusals ran past the child's 120 s limit under qemu-user, whose memory requests "
    "do not fail as the kernel's do; the native runs check them"
)
def test_sequences_refuse_absurd_sizes_cleanly():
    if under_asan():
        pytest.skip("AddressSanitizer aborts on a failed operator new instead of throwing")
    cases = [
        ("linspace of 2**31 - 1 instants", "linspace(a, b, I32_MAX)", "MemoryError"),
        ("arange with an int32 count memory cannot hold",
         "arange(a, a + seconds(I32_MAX - 1), seconds(1))", "MemoryError"),
        ("array from a sequence claiming 2**31 + 5 items", "DateTimeArray(FakeSequence(2**31 + 5))",
         "MemoryError"),
        ("datetime64 of 2**31 - 1 values",
         ("DateTimeArray.from_datetime64(__import__('numpy').broadcast_to("
          "__import__('numpy').datetime64(0, 'ns'), (I32_MAX,)))"),
         "MemoryError: from_datetime64: 2147483647 values (8 bytes each) do not fit in memory"),
        ("Julian dates of 2**31 - 1 instants",
         "DateTimeArray.from_jd(2451545.0, __import__('numpy').broadcast_to(0.0, (I32_MAX,)))",
         "MemoryError: from_jd: 2147483647 Julian dates (8 bytes each) do not fit in memory"),
        ("two fields of 2**31 - 1 instants each, 16 GiB",
         ("DateTimeArray.from_fields(2020, *[__import__('numpy').broadcast_to(1, (I32_MAX,))] * 2)"),
         "MemoryError: from_fields: 2147483647 calendar fields (4 bytes each) do not fit"),
    ]  # fmt: skip
    check(cases)


def test_sequences_refuse_bad_counts_and_bounds():
    cases = [
        ("linspace n=-1", "linspace(a, b, -1)", "ValueError: linspace: n must not be negative (got -1)"),
        ("linspace n=INT32_MIN", "linspace(a, b, I32_MIN)", "ValueError: linspace: n must not be negative (got -2147483648)"),
        ("linspace n=2**31", "linspace(a, b, 2**31)", "TypeError"),
        ("linspace n=0", "linspace(a, b, 0)", "OK DateTimeArray len=0"),
        ("linspace n=1", "linspace(a, b, 1)", "OK DateTimeArray len=1"),
        ("linspace n=2.0", "linspace(a, b, 2.0)", "TypeError"),
        ("linspace bound None", "linspace(a, None, 3)", "TypeError"),
        ("arange over a millennium in nanoseconds", "arange(a, b, nanoseconds(1))",
         "ValueError: 32-bit"),
        ("arange over 68 years in seconds", "arange(DateTime(1950, 1, 1), DateTime(2030, 1, 1), seconds(1))",
         "ValueError: 32-bit"),
        ("arange zero step", "arange(a, b, TimeDelta())", "ValueError"),
        ("arange zero span and step", "arange(a, a, TimeDelta())", "ValueError"),
        ("arange step cancelling to zero", "arange(a, b, TimeDelta(years=4, days=-1461))",
         "ValueError"),
        ("arange step away from the end", "arange(b, a, days(1))", "ValueError: arange: step must point from dt1 towards dt2"),
        ("arange widest steps", "arange(a, b, TimeDelta(*[I32_MAX] * 7))", "OK DateTimeArray len=0"),
        ("arange widest negative steps", "arange(a, b, TimeDelta(*[I32_MIN] * 7))",
         "OK DateTimeArray len=0"),
        ("arange span shorter than a step", "arange(a, a + days(1), days(2))",
         "OK DateTimeArray len=0"),
        ("arange step None", "arange(a, b, None)", "TypeError"),
    ]  # fmt: skip
    for x in ("nan", "inf", "-inf", "1e308", "-1e308"):
        cases += [
            (f"linspace from jd {x}", f"linspace(with_jd(float('{x}')), b, 3)", "ValueError"),
            (f"linspace to jd {x}", f"linspace(a, with_jd(float('{x}')), 3)", "ValueError"),
            (f"linspace n=1 at jd {x}", f"linspace(with_jd(float('{x}')), b, 1)", "ValueError"),
            (f"arange from jd {x}", f"arange(with_jd(float('{x}')), b, days(1))", "ValueError"),
            (f"arange to jd {x}", f"arange(a, with_jd(float('{x}')), days(1))", "ValueError"),
        ]
    cases += [
        ("linspace across the widest bounds", "linspace(with_jd(-1e308), with_jd(1e308), 3)",
         "ValueError"),
        ("linspace of subnormal jds", "linspace(with_jd(5e-324), with_jd(-5e-324), 3)",
         "OK DateTimeArray len=3"),
    ]  # fmt: skip
    check(cases)


# The NumPy builders' bad inputs: each refused with a clear error that names what is wrong.
ARRAY_BUILDER_SETUP = (
    "(globals().update(np=__import__('numpy'), A=DateTimeArray), "
    "setattr(A, 'stamps', np.array(['2020-01-01', 'NaT', 'NaT'], 'M8[s]')))"
)


def test_array_builders_refuse_bad_input_with_a_clear_error():
    # An object whose conversion to an array raises: that error, unchanged.
    failing = "type('F', (), {'__array__': lambda self, *a, **k: int('x')})()"
    cases = [
        ("set-up", ARRAY_BUILDER_SETUP, OK),
        ("NaT", "A.from_datetime64(A.stamps)", "ValueError: from_datetime64: element 1 is NaT"),
        ("year past int32", "A.from_datetime64(np.array([0, 2**31 - 1970], 'M8[Y]'))",
         "ValueError: from_datetime64: element 1 lies outside the years"),
        ("ints", "A.from_datetime64(np.arange(3))",
         "TypeError: from_datetime64: values have dtype int64, not datetime64"),
        ("timedelta64", "A.from_datetime64(np.arange(3).astype('m8[s]'))",
         "TypeError: from_datetime64: values have dtype timedelta64[s], not datetime64"),
        ("texts", "A.from_datetime64(['2020-01-01'])", "TypeError: dtype <U10, not datetime64"),
        ("None", "A.from_datetime64(None)", "TypeError: dtype object, not datetime64"),
        ("generic unit", "A.from_datetime64(np.zeros(2, 'M8'))", "TypeError: without a unit"),
        ("picoseconds", "A.from_datetime64(np.zeros(2, 'M8[ps]'))",
         "TypeError: finer than the nanoseconds"),
        ("2-D", "A.from_datetime64(np.zeros((2, 2), 'M8[s]'))",
         "ValueError: from_datetime64: values must be one-dimensional, not of shape (2, 2)"),
        ("0-D", "A.from_datetime64(np.datetime64('2020-01-01'))",
         "ValueError: one-dimensional, not of shape ()"),
        ("conversion raises", f"A.from_datetime64({failing})", "ValueError: invalid literal"),
        ("dtype attribute raises",
         "A.from_datetime64(type('D', (), {'dtype': property(lambda self: int('y'))})())",
         "ValueError: invalid literal for int() with base 10: 'y'"),
        ("no argument", "A.from_datetime64()", "TypeError"),
        ("non-finite jd1", "A.from_jd([2451545.0, nan])",
         "ValueError: from_jd: element 1 is not finite (jd1 nan, jd2 0)"),
        ("non-finite jd2", "A.from_jd([2451545.0, 0.0], -inf)",
         "ValueError: from_jd: element 0 is not finite"),
        ("sum past the years", "A.from_jd(1e300, -1e299)",
         "ValueError: from_jd: element 0 lies outside the years"),
        ("an integer no double holds", "A.from_jd(np.array([2**60 + 1]), -2**60)",
         "ValueError: from_jd: jd1[0] = 1152921504606846977 is not exactly a float64"),
        ("a huge unsigned integer", "A.from_jd(np.array([2**64 - 1], 'u8'))",
         "ValueError: from_jd: jd1[0] = 18446744073709551615 is not exactly a float64"),
        ("longdouble", "A.from_jd(np.longdouble(2451545))", "TypeError: two float64 parts"),
        ("complex", "A.from_jd(1j)", "TypeError: from_jd: jd1 has dtype complex128"),
        ("text", "A.from_jd('2451545')", "TypeError: from_jd: jd1 has dtype <U7"),
        ("datetime64 as a Julian date", "A.from_jd(A.stamps[:1])", "TypeError: datetime64[s]"),
        ("parts that do not broadcast", "A.from_jd([1.0, 2.0], [1.0, 2.0, 3.0])",
         "ValueError: from_jd: shapes (2,) of jd1 and (3,) of jd2 do not broadcast together"),
        ("2-D part", "A.from_jd(np.zeros((2, 1)))",
         "ValueError: from_jd: jd1 must be a scalar or one-dimensional, not of shape (2, 1)"),
        ("keyword jd", "A.from_jd(jd=1.0)", "TypeError"),
        ("float field", "A.from_fields(2020, 1.0, 1)",
         "TypeError: from_fields: month has dtype float64; calendar fields are integers"),
        ("float32 field array", "A.from_fields(2020, 1, np.ones(3, 'f4'))",
         "TypeError: from_fields: day has dtype float32"),
        ("field past int32", "A.from_fields([2020, 2**31], 1, 1)",
         "TypeError: from_fields: year[1] = 2147483648 is outside the signed 32-bit range"),
        ("field below int32", "A.from_fields(2020, 1, 1, -2**31 - 1)",
         "TypeError: from_fields: hour = -2147483649 is outside the signed 32-bit range"),
        ("unsigned field past int32", "A.from_fields(np.array([2**64 - 1], 'u8'), 1, 1)",
         "TypeError: from_fields: year[0] = 18446744073709551615 is outside"),
        ("field beyond int64", "A.from_fields(2**64, 1, 1)", "TypeError: year has dtype object"),
        ("carry past int32", "A.from_fields(2020, 1, [1, I32_MAX], 24)",
         "OverflowError: from_fields: element 1: day overflows the signed 32-bit range"),
        ("fields that do not broadcast", "A.from_fields(2020, [1, 2], 1, [0, 1, 2])",
         "ValueError: from_fields: shapes (2,) of month and (3,) of hour do not broadcast"),
        ("2-D field", "A.from_fields(np.zeros((1, 1), int), 1, 1)",
         "ValueError: from_fields: year must be a scalar or one-dimensional"),
        ("missing day", "A.from_fields(2020, 1)", "TypeError"),
        ("all fields scalars", "A.from_fields(2020, 1, 1)", "OK DateTimeArray len=1"),
        ("empty field", "A.from_fields([], 1, 1)", "OK DateTimeArray len=0"),
        ("more values than an array holds",
         "A.from_datetime64(np.broadcast_to(np.datetime64(0, 'ns'), (2**31,)))",
         "ValueError: from_datetime64: 2147483648 instants are more than a DateTimeArray holds"),
    ]  # fmt: skip
    check(cases)


@not_under_emulation(
    "under qemu-user a request for 2**31 texts' storage can be met where the kernel refuses it, "
    "and the texts are then read; the native runs check the refusal"
)
def test_texts_refuse_absurd_sizes_cleanly():
    if under_asan():
        pytest.skip("AddressSanitizer aborts on a failed operator new instead of throwing")
    cases = [
        ("texts claiming 2**31 - 1 items", "DateTimeArray.from_isoformat(FakeTexts(I32_MAX))",
         "MemoryError"),
    ]  # fmt: skip
    check(cases)


def test_datetime64_builder_refuses_pandas_series_it_cannot_read_exactly():
    pytest.importorskip("pandas")
    zoned = "pd.Series(pd.date_range('2020-01-01', periods=3, tz='Europe/Paris'))"
    cases = [
        ("set-up", ARRAY_BUILDER_SETUP + ", globals().update(pd=__import__('pandas'))", OK),
        ("NaT", "A.from_datetime64(pd.Series(A.stamps[::-1]))",
         "ValueError: from_datetime64: element 0 is NaT"),
        ("time-zone-aware series", f"A.from_datetime64({zoned})",
         ("TypeError: from_datetime64: values have a time-zone-aware dtype, which NumPy gives as "
          'objects; convert them to UTC datetime64 first: series.dt.tz_convert("UTC")'
          '.dt.tz_localize(None)')),
        ("time-zone-aware index", f"A.from_datetime64(pd.DatetimeIndex({zoned}))",
         'TypeError: index.tz_convert("UTC").tz_localize(None)'),
        ("converted as the message says",
         f"A.from_datetime64({zoned}.dt.tz_convert('UTC').dt.tz_localize(None))",
         "OK DateTimeArray len=3"),
        ("series of objects", "A.from_datetime64(pd.Series([1, 'a']))",
         "TypeError: from_datetime64: values have dtype object, not datetime64"),
    ]  # fmt: skip
    check(cases)


def test_text_entries_refuse_bad_input_cleanly():
    cases = [
        ("texts claiming 2**31 items", "DateTimeArray.from_isoformat(FakeTexts(2**31))",
         "ValueError: DateTimeArray holds at most 2147483647 instants"),
        ("texts claiming 2**62 items", "DateTimeArray.from_isoformat(FakeTexts(2**62))",
         "ValueError: DateTimeArray holds at most"),
        ("texts shorter than they claim", "DateTimeArray.from_isoformat(FakeTexts(10))",
         "IndexError"),
        ("texts as long as they claim", "DateTimeArray.from_isoformat(FakeTexts(3))",
         "OK DateTimeArray len=3"),
        ("instants for texts", "DateTimeArray.from_isoformat(FakeSequence(3))",
         "TypeError: element 0 is tempyx.DateTime, not a str"),
        ("an array for texts", "DateTimeArray.from_isoformat(linspace(a, b, 3))",
         "TypeError: element 0 is tempyx.DateTime"),
        ("a text of 10**7 characters", "DateTime.fromisoformat('2' * 10**7)", "ValueError"),
        ("texts of 10**7 characters", "DateTimeArray.from_isoformat(['2' * 10**7] * 3)",
         "ValueError: element 0"),
        ("keyword", "DateTime.fromisoformat(text='2000-01-01')", "TypeError"),
        ("no argument", "DateTimeArray.from_isoformat()", "TypeError"),
        ("instant for a datetime", "DateTime.from_datetime(a)", "TypeError"),
        ("datetime of the widest offset",
         ("DateTime.from_datetime(__import__('datetime').datetime.max.replace(tzinfo="
          "__import__('datetime').timezone(__import__('datetime').timedelta(hours=-23, minutes=-59))))"),
         "OK DateTime 10000-1-1 23:58:59.999999000"),
        ("text of the widest fields", "DateTime(*[I32_MIN] * 7).isoformat()", OK),
        ("text of assigned extremes", "overwritten('hour', I32_MAX).isoformat()", OK),
        ("datetime of the widest fields", "DateTime(*[I32_MIN] * 7).to_datetime()",
         "ValueError: outside datetime's 1 to 9999"),
        ("datetime of scribbled derived fields", "overwritten('jd_utc', nan).to_datetime()", OK),
    ]  # fmt: skip
    check(cases)


def test_array_positions_beyond_either_end():
    cases = [
        (f"index {i}", f"linspace(a, b, 3)[{i}]", "IndexError") for i in (3, -4, I32_MAX, I32_MIN)
    ]
    cases += [(f"index {i}", f"linspace(a, b, 3)[{i}]", OK) for i in (0, 2, -1, -3)]
    cases += [
        ("index of empty", "DateTimeArray([])[0]", "IndexError"),
        ("index -1 of empty", "DateTimeArray([])[-1]", "IndexError"),
        ("index 2**31", "linspace(a, b, 3)[2**31]", "TypeError"),
        ("index slice", "linspace(a, b, 3)[0:2]", "TypeError"),
        ("index text", "linspace(a, b, 3)['0']", "TypeError"),
        ("iteration ends", "len(list(linspace(a, b, 5)))", "OK 5"),
    ]
    cases += [(f"empty {m}", f"DateTimeArray([]).{m}()", "OK list len=0") for m in ARRAY_ACCESSORS]
    check(cases)


def test_array_construction_refuses_non_instants():
    cases = [
        ("None", "DateTimeArray(None)", "TypeError"),
        ("ints", "DateTimeArray([1, 2])", "TypeError"),
        ("None element", "DateTimeArray([a, None])", "TypeError"),
        ("duration element", "DateTimeArray([a, days(1)])", "TypeError"),
        ("text", "DateTimeArray('ab')", "TypeError"),
        ("generator", "DateTimeArray(x for x in [a])", "TypeError"),
        ("keyword", "DateTimeArray(datetimes=[a])", "TypeError"),
        ("tuple", "DateTimeArray((a, b))", "OK DateTimeArray len=2"),
        ("sequence claiming 2**62 items", "DateTimeArray(FakeSequence(2**62))", "ValueError"),
        ("sequence shorter than it claims", "DateTimeArray(FakeSequence(10))", "IndexError"),
        ("sequence as long as it claims", "DateTimeArray(FakeSequence(3))",
         "OK DateTimeArray len=3"),
        ("scribbled elements",
         ("[getattr(DateTimeArray([overwritten('px', nan), overwritten('gmst', inf)]), m)() "
         f"for m in {ARRAY_ACCESSORS!r}]"), "OK list len=20"),
    ]  # fmt: skip
    check(cases)


def test_subclass_instances_work_as_their_base():
    cases = [
        ("construct", "SubDateTime(2000, 1, 1).label", "OK 'sub'"),
        ("sum", "SubDateTime(2000, 1, 1) + days(1)", "OK DateTime 2000-1-2 0:0:0.0"),
        ("difference", "SubDateTime(2000, 1, 2) - a", "OK TimeDelta 0Y 0M 1D 0h 0m 0s 0ns"),
        ("linspace bounds", "linspace(SubDateTime(2000, 1, 1), SubDateTime(2000, 1, 3), 3)",
         "OK DateTimeArray len=3"),
        ("array element", "DateTimeArray([SubDateTime(2000, 1, 1)])[0]",
         "OK DateTime 2000-1-1 0:0:0.0"),
        ("frames", "SubDateTime(2000, 1, 1).itrf_to_j2000()", MATRIX),
        ("subclass skipping __init__", "NoSuperInit(2000, 1, 1)", "TypeError: __init__"),
        ("duration subclass skipping __init__", "NoSuperInitDelta()", "TypeError: __init__"),
    ]  # fmt: skip
    check(cases)


def test_instances_that_skipped_init_refuse_every_use():
    members = {
        "DateTime": DATETIME_FIELDS + FLOAT_FIELDS + [f"{m}()" for m in FRAME_METHODS]
        + ["__repr__()", "__str__()", "__add__(days(1))", "__sub__(days(1))", "__sub__(a)"]
        + ["isoformat()", "to_datetime()"],
        "TimeDelta": DELTA_FIELDS + ["total_seconds()", "__repr__()", "__str__()"],
        "DateTimeArray": ["__len__()", "__getitem__(0)"] + [f"{m}()" for m in ARRAY_ACCESSORS],
    }  # fmt: skip
    cases = [
        (f"{cls}.{member}", f"uninitialised({cls}).{member}", "TypeError: __init__")
        for cls, names in members.items()
        for member in names
    ]
    cases += [
        ("as linspace bound", "linspace(uninitialised(DateTime), b, 2)", "TypeError"),
        ("as arange step", "arange(a, b, uninitialised(TimeDelta))", "TypeError"),
        ("as array element", "DateTimeArray([uninitialised(DateTime)])", "TypeError"),
        ("as datetime", "DateTime.from_datetime(uninitialised(DateTime))", "TypeError"),
        ("as sum operand", "a + uninitialised(TimeDelta)", "TypeError"),
        ("as difference operand", "a - uninitialised(DateTime)", "TypeError"),
        ("iterated", "list(uninitialised(DateTimeArray))", "TypeError"),
        ("field set", "setattr(uninitialised(DateTime), 'year', 1)", "TypeError"),
        ("initialised late", ("(lambda t: (DateTime.__init__(t, 2000, 1, 1), t)[1])"
         "(uninitialised(DateTime))"), "OK DateTime 2000-1-1 0:0:0.0"),
        ("second __init__ leaves the instant alone",
         "(lambda t: (DateTime.__init__(t, 1999, 1, 1), t)[1])(DateTime(2000, 1, 1))",
         "OK DateTime 2000-1-1 0:0:0.0"),
        ("__init__ with a foreign self", "DateTime.__init__(days(1), 2000, 1, 1)", "TypeError"),
        ("method with a foreign self", "DateTime.itrf_to_j2000(days(1))", "TypeError"),
        ("getter with a foreign self", "DateTime.jd_utc.__get__(days(1))", "TypeError"),
        ("copy", "__import__('copy').copy(a)", "TypeError"),
        ("pickle", "__import__('pickle').dumps(a)", "TypeError"),
    ]  # fmt: skip
    check(cases)


def test_text_forms_of_extreme_fields():
    cases = [
        ("instant at INT32_MIN", "repr(DateTime(*[I32_MIN] * 7))",
         ("OK '<DateTime: -2147483648--2147483648--2147483648 -2147483648:-2147483648:"
         "-2147483648.-2147483648>'")),
        ("duration at INT32_MAX", "repr(TimeDelta(*[I32_MAX] * 7))",
         ("OK '<TimeDelta: 2147483647Y 2147483647M 2147483647D 2147483647h 2147483647m "
         "2147483647s 2147483647ns>'")),
    ]  # fmt: skip
    check(cases)


def test_numpy_results_and_state_vectors_refuse_bad_input_cleanly():
    vectors = "[[7000.0, 0.0, 0.0]] * 3"
    arr3 = "linspace(a, b, 3)"
    cases = [
        ("np of an array that skipped __init__", "uninitialised(DateTimeArray).np",
         "TypeError: __init__"),
        ("to_datetime64 of an array that skipped __init__",
         "uninitialised(DateTimeArray).to_datetime64()", "TypeError: __init__"),
        ("results class called", "DateTimeArrayNumPy()", "TypeError: No constructor"),
        ("results that skipped __init__",
         "DateTimeArrayNumPy.__new__(DateTimeArrayNumPy).itrf_to_j2000()", "TypeError: __init__"),
        ("datetime64 of the widest fields", "DateTimeArray([DateTime(*[I32_MAX] * 3)]).to_datetime64()",
         "ValueError: element 0"),
        ("datetime64 of the narrowest fields", "DateTimeArray([DateTime(*[I32_MIN] * 7)]).to_datetime64()",
         "ValueError: element 0"),
        ("datetime64 past 2262", "linspace(a, b, 3).to_datetime64()", "ValueError: element 1"),
        ("scribbled elements as arrays",
         ("[getattr(DateTimeArray([overwritten('px', nan), overwritten('gmst', inf)]).np, m)() "
          f"for m in {ARRAY_ACCESSORS!r}]"), "OK list len=20"),
        ("state vectors", f"{arr3}.teme_to_itrf({vectors}, {vectors})", OK),
        ("state vectors by keyword", f"{arr3}.itrf_to_teme(v={vectors}, r={vectors})", OK),
        ("state vectors of NaN", "a.teme_to_itrf([nan, inf, -inf], [nan, 0, 1e308])", OK),
        ("state vectors of an empty array", "DateTimeArray([]).teme_to_itrf(zeros((0, 3)), zeros((0, 3)))",
         OK),
        ("rows fewer than instants", f"{arr3}.teme_to_itrf(zeros((2, 3)), zeros((3, 3)))",
         "ValueError: r must have shape (3, 3)"),
        ("rows more than instants", f"{arr3}.itrf_to_teme(zeros((3, 3)), zeros((4, 3)))",
         "ValueError: v must have shape (3, 3)"),
        ("rows of four", f"{arr3}.teme_to_itrf(zeros((3, 4)), zeros((3, 4)))",
         "ValueError: not (3, 4)"),
        ("one vector for an array", f"{arr3}.teme_to_itrf(zeros(3), zeros(3))", "ValueError"),
        ("three dimensions", f"{arr3}.teme_to_itrf(zeros((3, 3, 1)), zeros((3, 3)))", "ValueError"),
        ("a scalar", "a.teme_to_itrf(5.0, zeros(3))", "ValueError: not ()"),
        ("rows for an instant", "a.teme_to_itrf(zeros((1, 3)), zeros(3))",
         "ValueError: r must have shape (3,)"),
        ("two components", "a.itrf_to_teme([1.0, 2.0], [1.0, 2.0])", "ValueError"),
        ("ragged rows", f"{arr3}.teme_to_itrf([[1, 2, 3], [1, 2], [1]], zeros((3, 3)))",
         "ValueError"),
        ("complex", "a.teme_to_itrf(zeros(3, complex), zeros(3))",
         "TypeError: r must hold real numbers that cast safely to float64"),
        ("long double", "a.teme_to_itrf(zeros(3, 'g'), zeros(3))", "TypeError: not float128"),
        ("strings", "a.teme_to_itrf(['1', '2', '3'], zeros(3))", "TypeError"),
        ("objects", "a.teme_to_itrf([a, a, a], zeros(3))", "TypeError: not object"),
        ("None", "a.teme_to_itrf(None, zeros(3))", "TypeError"),
        ("datetime64", "a.teme_to_itrf(zeros(3, 'M8[ns]'), zeros(3))", "TypeError"),
        ("missing argument", "a.teme_to_itrf(zeros(3))", "TypeError"),
        ("__array__ raising", "a.teme_to_itrf(Raising(), zeros(3))", "ValueError: from __array__"),
        ("__array__ giving rows", f"{arr3}.teme_to_itrf(Rows(), Rows())", OK),
        ("instant that skipped __init__", "uninitialised(DateTime).teme_to_itrf(zeros(3), zeros(3))",
         "TypeError: __init__"),
    ]  # fmt: skip
    # Run first, in the same child: NumPy and two objects whose __array__ is Python code.
    helpers = (
        "from numpy import zeros\n"
        "class Raising:\n"
        "    def __array__(self, dtype=None, copy=None):\n"
        "        raise ValueError('from __array__')\n"
        "class Rows:\n"
        "    def __array__(self, dtype=None, copy=None):\n"
        "        return zeros((3, 3))\n"
    )
    check([("helpers", f"exec({helpers!r}, globals())", "OK None"), *cases])


def test_a_crash_in_the_child_fails_the_test():
    # The harness itself: a child that dies must be reported, not read as success.
    with pytest.raises(pytest.fail.Exception, match="child died"):
        run_batch([("abort", "__import__('os').abort()", OK)])
