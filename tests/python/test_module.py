"""The module as scripts see it: its surface, the DateTime constructor and
attributes, argument refusals, object semantics, the import-time interpreter check
and working without NumPy."""

import json
import math
import os
import platform
import shutil
import subprocess
import sys
import textwrap

import pytest
from child import run_child
from tempyx_names import (
    ARRAYS_OUT_MODULE_ENTRIES,
    CALENDAR_FIELDS,
    CLASSES,
    DATETIME_FLOAT_FIELDS,
    DATETIME_MATRIX_METHODS,
    INT32_MAX,
    INT32_MIN,
    MODULE_FUNCTIONS,
)

import tempyx

EXPOSED_FIELDS = CALENDAR_FIELDS + DATETIME_FLOAT_FIELDS


def snapshot(t):
    return {name: getattr(t, name) for name in EXPOSED_FIELDS}


# --- module surface -----------------------------------------------------------------


def test_module_holds_eleven_functions_and_three_classes_then_the_later_entries():
    public = {name for name in dir(tempyx) if not name.startswith("_")}
    assert public == set(MODULE_FUNCTIONS) | set(CLASSES) | set(ARRAYS_OUT_MODULE_ENTRIES)
    assert tempyx.__doc__ is None
    for name in CLASSES:
        cls = getattr(tempyx, name)
        assert cls.__module__ == "tempyx"
        assert cls.__qualname__ == name


def test_constructor_signature():
    assert tempyx.DateTime.__init__.__doc__.splitlines()[0] == (
        "__init__(self: tempyx.DateTime, year: int, month: int, day: int, hour: int = 0, "
        "minute: int = 0, second: int = 0, nanosecond: int = 0) -> None"
    )


@pytest.mark.parametrize("method", DATETIME_MATRIX_METHODS)
def test_matrix_method_signature(method):
    doc = getattr(tempyx.DateTime, method).__doc__
    assert doc.splitlines()[0] == (
        f"{method}(self: tempyx.DateTime) -> numpy.ndarray[numpy.float64[3, 3]]"
    )


# --- constructor ----------------------------------------------------------------------


def test_clock_fields_default_to_zero():
    short = tempyx.DateTime(2024, 3, 1)
    full = tempyx.DateTime(2024, 3, 1, 0, 0, 0, 0)
    assert snapshot(short) == snapshot(full)
    assert [getattr(short, f) for f in CALENDAR_FIELDS] == [2024, 3, 1, 0, 0, 0, 0]


@pytest.mark.parametrize(
    ("args", "kwargs", "expected"),
    [
        ((), {"year": 2024, "month": 3, "day": 1, "second": 5}, (2024, 3, 1, 0, 0, 5, 0)),
        ((2024, 3), {"day": 1, "nanosecond": 7}, (2024, 3, 1, 0, 0, 0, 7)),
        ((2024,), {"day": 2, "month": 3, "minute": 4, "hour": 5}, (2024, 3, 2, 5, 4, 0, 0)),
        ((2024, True, 1), {}, (2024, 1, 1, 0, 0, 0, 0)),  # bool is an int
        ((2024, INT32_MAX, 1), {}, (2024, INT32_MAX, 1, 0, 0, 0, 0)),  # month kept as given
        ((INT32_MIN, 3, 1), {}, (INT32_MIN, 3, 1, 0, 0, 0, 0)),
    ],
)
def test_constructor_accepts_positions_and_keywords(args, kwargs, expected):
    t = tempyx.DateTime(*args, **kwargs)
    assert tuple(getattr(t, f) for f in CALENDAR_FIELDS) == expected


def test_constructor_accepts_objects_with_index():
    class Three:
        def __index__(self):
            return 3

    assert tempyx.DateTime(2024, Three(), 1).month == 3


@pytest.mark.parametrize(
    ("args", "kwargs"),
    [
        pytest.param((2024, 3), {}, id="missing-day"),
        pytest.param((), {"year": 2024, "month": 3}, id="missing-day-keyword"),
        pytest.param((2024, 3, 1.0), {}, id="integral-float"),
        pytest.param((2024, 3, INT32_MAX + 1), {}, id="above-int32"),
        pytest.param((2024, 3, INT32_MIN - 1), {}, id="below-int32"),
        pytest.param((2024, 3, None), {}, id="none"),
        pytest.param((2024, 3, "1"), {}, id="str"),
        pytest.param((2024, 3, 1, 0, 0, 0, 0, 0), {}, id="eight-arguments"),
        pytest.param((2024, 3, 1), {"hours": 1}, id="unknown-keyword"),
        pytest.param((2024, 3, 1), {"year": 2024}, id="year-twice"),
    ],
)
def test_constructor_refuses(args, kwargs):
    with pytest.raises(TypeError):
        tempyx.DateTime(*args, **kwargs)


def test_refusal_names_the_accepted_signature():
    with pytest.raises(TypeError, match="incompatible constructor arguments") as info:
        tempyx.DateTime(2024, 3, 1.0)
    assert "1. tempyx.DateTime(year: int, month: int, day: int" in str(info.value)


# --- read-write attributes ----------------------------------------------------------------


@pytest.mark.parametrize(
    ("field", "value"),
    [(name, 2030) for name in CALENDAR_FIELDS] + [(name, 0.0) for name in DATETIME_FLOAT_FIELDS],
)
def test_assigning_an_attribute_stores_only_that_attribute(field, value):
    t = tempyx.DateTime(2020, 5, 17, 6, 30, 15, 500)
    before = snapshot(t)
    offsets_before = (
        tempyx.DateTimeArray([t]).tai_minus_utc(),
        tempyx.DateTimeArray([t]).ut1_minus_utc(),
    )
    setattr(t, field, value)
    after = snapshot(t)
    assert after.pop(field) == value
    before.pop(field)
    assert after == before
    assert offsets_before == (
        tempyx.DateTimeArray([t]).tai_minus_utc(),
        tempyx.DateTimeArray([t]).ut1_minus_utc(),
    )


def test_year_assignment_keeps_the_julian_date():
    t = tempyx.DateTime(2024, 3, 1)
    jd = t.jd_utc
    t.year = 2030
    assert t.year == 2030
    assert t.jd_utc == jd


def test_attribute_types():
    t = tempyx.DateTime(2024, 3, 1)
    t.gmst = 1  # an int is accepted where a float is stored
    assert type(t.gmst) is float and t.gmst == 1.0
    assert type(t.day) is int
    with pytest.raises(TypeError):
        t.year = 2030.0
    with pytest.raises(TypeError):
        t.year = INT32_MAX + 1
    with pytest.raises(TypeError):
        t.jd_utc = "2451545"
    with pytest.raises(TypeError):
        t.px = None
    t.px = math.inf
    assert t.px == math.inf


def test_attributes_cannot_be_deleted():
    t = tempyx.DateTime(2024, 3, 1)
    with pytest.raises(AttributeError):
        del t.year


def test_no_per_instance_dictionary():
    t = tempyx.DateTime(2024, 3, 1)
    assert not hasattr(t, "__dict__")
    with pytest.raises(AttributeError):
        t.colour = "blue"
    with pytest.raises(AttributeError):
        t.tai_minus_utc  # noqa: B018  (batch accessor of DateTimeArray only)
    with pytest.raises(AttributeError):
        t.delta_psi  # noqa: B018


# --- object semantics -------------------------------------------------------------------


def test_equality_is_identity():
    a = tempyx.DateTime(2024, 3, 1)
    b = tempyx.DateTime(2024, 3, 1)
    assert a == a  # noqa: PLR0124
    assert a != b
    assert (a == b) is False
    assert len({a, b}) == 2


@pytest.mark.parametrize(
    "compare",
    [
        lambda a, b: a < b,
        lambda a, b: a <= b,
        lambda a, b: a > b,
        lambda a, b: a >= b,
    ],
    ids=["lt", "le", "gt", "ge"],
)
def test_ordering_is_refused(compare):
    with pytest.raises(TypeError):
        compare(tempyx.DateTime(2024, 3, 1), tempyx.DateTime(2024, 3, 2))


def test_subclasses_work_as_instants():
    class Epoch(tempyx.DateTime):
        def __init__(self, label, *fields):
            super().__init__(*fields)
            self.label = label

        def days_since_j2000(self):
            return self.jd_utc - 2451545.0

    e = Epoch("J2000", 2000, 1, 1, 12)
    assert isinstance(e, tempyx.DateTime)
    assert e.label == "J2000"
    assert e.days_since_j2000() == 0.0
    assert e.itrf_to_j2000().shape == (3, 3)
    assert tempyx.DateTimeArray([e, e]).jd_utc() == [2451545.0, 2451545.0]


def test_jd_to_datetime_takes_a_positional_number():
    for jd in (2451545, 2451545.0):
        t = tempyx.jd_to_datetime(jd)
        assert type(t) is tempyx.DateTime
        assert t.jd_utc == pytest.approx(2451545.0, abs=1e-6)
    with pytest.raises(TypeError):
        tempyx.jd_to_datetime(jd=2451545.0)
    with pytest.raises(TypeError):
        tempyx.jd_to_datetime("2451545")


# --- interpreters: version check and NumPy ----------------------------------------------


@pytest.fixture(scope="module")
def module_copy(tmp_path_factory):
    """The built extension copied alone into an empty directory as tempyx.so."""
    directory = tmp_path_factory.mktemp("module")
    shutil.copy(tempyx.__file__, directory / "tempyx.so")
    return directory


def _run(argv, code, env_extra=None):
    """Runs code with another interpreter (argv), in an environment of its own:
    none of this interpreter's PYTHON* and PYENV* variables, env_extra added.
    A child of this interpreter takes child.run_child instead, which keeps
    PYTHONPATH and so imports the module the suite tests."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("PYTHON", "PYENV"))}
    env.update(env_extra or {})
    return subprocess.run(
        [*argv, "-c", textwrap.dedent(code)],
        env=env,
        capture_output=True,
        text=True,
        timeout=120,
        check=False,
    )


def _pyenv_interpreter(version):
    """A command running the pyenv interpreter `version` on this interpreter's
    machine, or a skip if there is none (under an emulator, the pythons on the
    PATH are the host's, of another machine, which could not load the module
    whatever their version)."""
    executable = shutil.which(f"python{version}")
    if executable is None:
        pytest.skip(f"no python{version}")
    probe = _run(
        [executable], "import platform; print(platform.machine())", {"PYENV_VERSION": version}
    )
    if probe.returncode != 0:
        pytest.skip(f"python{version} does not run: {probe.stderr.strip()}")
    machine = probe.stdout.strip()
    if machine != platform.machine():
        pytest.skip(
            f"python{version} here is for {machine}, this interpreter for {platform.machine()}"
        )
    return [executable]


IMPORT_REPORT = """
    import json, sys
    try:
        import tempyx
    except ImportError as error:
        print(json.dumps([sys.version, str(error), None]))
    else:
        print(json.dumps([sys.version, None, tempyx.__file__]))
"""


# The interpreter running the suite is the one the module was compiled for.
BUILT_FOR = f"{sys.version_info.major}.{sys.version_info.minor}"


@pytest.mark.parametrize("version", [v for v in ("3.11", "3.12", "3.13") if v != BUILT_FOR])
def test_import_refuses_other_interpreters(module_copy, version):
    argv = _pyenv_interpreter(version)
    result = _run(argv, IMPORT_REPORT, {"PYENV_VERSION": version, "PYTHONPATH": str(module_copy)})
    assert result.returncode == 0, result.stderr
    interpreter_version, message, _ = json.loads(result.stdout)
    assert interpreter_version.startswith(version + ".")
    assert message == (
        f"Python version mismatch: module was compiled for Python {BUILT_FOR}, but the interpreter "
        f"version is incompatible: {interpreter_version}."
    )


NO_NUMPY_SESSION = """
    import sys
    import tempyx

    t = tempyx.DateTime(2000, 1, 1, 12)
    assert t.jd_utc == 2451545.0 and t.year == 2000 and t.hour == 12
    t.gmst = 1.5
    assert t.gmst == 1.5
    a = tempyx.DateTimeArray([t, tempyx.DateTime(2017, 1, 1)])
    assert a.tai_minus_utc() == [32.0, 37.0]
    assert a.jd_utc()[0] == 2451545.0
    assert len(a.gmst()) == 2 and all(isinstance(x, float) for x in a.px())
    try:
        t.itrf_to_j2000()
    except ImportError:
        print("matrix refused")
    else:
        print("matrix returned")
    print("numpy loaded" if "numpy" in sys.modules else "numpy absent")
    print(tempyx.__file__)
"""

BLOCK_NUMPY = """
    import sys

    class BlockNumpy:
        def find_spec(self, name, path=None, target=None):
            if name == "numpy" or name.startswith("numpy."):
                raise ImportError(f"{name} blocked")
            return None

    sys.meta_path.insert(0, BlockNumpy())
"""


def test_everything_but_matrices_works_without_numpy():
    out = run_child(BLOCK_NUMPY + NO_NUMPY_SESSION).split("\n")
    # The child imports the module under test: a target's build on PYTHONPATH
    # (make test-cross-libcxx, make sanitize), not the one installed in .venv.
    assert out[:3] == ["matrix refused", "numpy absent", tempyx.__file__]


def test_numpy_is_imported_by_the_first_matrix_not_by_the_import():
    code = """
        import sys
        import tempyx
        t = tempyx.DateTime(2000, 1, 1, 12)
        assert "numpy" not in sys.modules
        m = t.gtod_to_itrf()
        assert "numpy" in sys.modules and type(m).__name__ == "ndarray"
        print(tempyx.__file__)
    """
    assert run_child(code).strip() == tempyx.__file__


def test_bare_interpreter_without_numpy_imports_the_module(module_copy):
    argv = _pyenv_interpreter(BUILT_FOR)
    env = {"PYENV_VERSION": BUILT_FOR, "PYTHONPATH": str(module_copy)}
    probe = _run(argv, "import numpy", env)
    if probe.returncode == 0:
        pytest.skip(f"this python{BUILT_FOR} has NumPy")
    report = _run(argv, IMPORT_REPORT, env)
    assert report.returncode == 0, report.stderr
    version, message, path = json.loads(report.stdout)
    assert version.startswith(BUILT_FOR + ".")
    assert message is None
    assert path == str(module_copy / "tempyx.so")
    session = _run(argv, NO_NUMPY_SESSION, env)
    assert session.returncode == 0, session.stderr
    assert session.stdout.split("\n")[:3] == ["matrix refused", "numpy absent", path]
