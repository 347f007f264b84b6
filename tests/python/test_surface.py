"""The module's registered surface: what exists, in which order, and how its signatures read."""

import pytest
from tempyx_names import (
    ARRAY_BUILDERS,
    ARRAY_FLOAT_ACCESSORS,
    ARRAY_MATRIX_ACCESSORS,
    ARRAYS_OUT_ARRAY_ENTRIES,
    ARRAYS_OUT_DATETIME_ENTRIES,
    ARRAYS_OUT_MODULE_ENTRIES,
    CALENDAR_FIELDS,
    CLASSES,
    DATETIME_FLOAT_FIELDS,
    DATETIME_MATRIX_METHODS,
    DURATION_FIELDS,
    EARTH_ORIENTATION_FIELDS,
    JULIAN_DATES,
    MODULE_FUNCTIONS,
)

import tempyx

# Attributes that the interpreter or pybind11 put on every class on their own.
CLASS_INTERNALS = {"__module__", "__doc__", "__dict__", "__weakref__", "_pybind11_conduit_v1_"}

# Everything each class registers, in registration order.
CLASS_ORDER = {
    "DateTime": [
        "__init__",
        *CALENDAR_FIELDS,
        *EARTH_ORIENTATION_FIELDS,
        "__repr__",
        "__str__",
        "__sub__",
        "__add__",
        *JULIAN_DATES,
        *DATETIME_MATRIX_METHODS,
        *ARRAYS_OUT_DATETIME_ENTRIES,
    ],
    "TimeDelta": ["__init__", *DURATION_FIELDS, "total_seconds", "__repr__", "__str__"],
    "DateTimeArray": [
        "__init__",
        "__getitem__",
        "__len__",
        *ARRAY_FLOAT_ACCESSORS,
        *ARRAY_MATRIX_ACCESSORS,
        *ARRAY_BUILDERS,
        *ARRAYS_OUT_ARRAY_ENTRIES,
    ],
}

MATRIX = "numpy.ndarray[numpy.float64[3, 3]]"


def test_module_holds_its_functions_then_its_classes_in_registration_order():
    public = [name for name in tempyx.__dict__ if not name.startswith("_")]
    assert public == [*MODULE_FUNCTIONS, *CLASSES, *ARRAYS_OUT_MODULE_ENTRIES]
    assert tempyx.__doc__ is None


@pytest.mark.parametrize("name", CLASSES)
def test_class_attributes_follow_registration_order(name):
    cls = getattr(tempyx, name)
    own = [attr for attr in cls.__dict__ if attr not in CLASS_INTERNALS]
    assert own == CLASS_ORDER[name]
    assert cls.__doc__ is None
    assert cls.__module__ == "tempyx"
    assert cls.__qualname__ == name


@pytest.mark.parametrize(
    ("cls", "names"),
    [
        (tempyx.DateTime, CALENDAR_FIELDS + DATETIME_FLOAT_FIELDS),
        (tempyx.TimeDelta, DURATION_FIELDS),
    ],
)
def test_fields_are_read_write_properties_without_docstring(cls, names):
    for name in names:
        prop = cls.__dict__[name]
        assert isinstance(prop, property)
        assert prop.fset is not None
        assert prop.fdel is None
        assert prop.__doc__ == ""


def test_array_has_one_property_np_beside_its_methods():
    properties = [k for k, v in vars(tempyx.DateTimeArray).items() if isinstance(v, property)]
    assert properties == ["np"]
    assert tempyx.DateTimeArray.np.fset is None


def first_line(obj):
    return obj.__doc__.split("\n", 1)[0]


@pytest.mark.parametrize(
    ("obj", "signature"),
    [
        (tempyx.linspace, "linspace(arg0: DateTime, arg1: DateTime, arg2: int) -> DateTimeArray"),
        (
            tempyx.arange,
            "arange(arg0: DateTime, arg1: DateTime, arg2: TimeDelta) -> DateTimeArray",
        ),
        (tempyx.jd_to_datetime, "jd_to_datetime(arg0: float) -> DateTime"),
        (tempyx.now, "now() -> DateTime"),
    ]
    + [(getattr(tempyx, n), f"{n}(arg0: int) -> TimeDelta") for n in DURATION_FIELDS],
)
def test_module_functions_show_classes_by_bare_name(obj, signature):
    assert first_line(obj) == signature


D = tempyx.DateTime
T = tempyx.TimeDelta
A = tempyx.DateTimeArray


@pytest.mark.parametrize(
    ("obj", "signature"),
    [
        (
            D.__init__,
            (
                "__init__(self: tempyx.DateTime, year: int, month: int, day: int, hour: int = 0, "
                "minute: int = 0, second: int = 0, nanosecond: int = 0) -> None"
            ),
        ),
        (D.__repr__, "__repr__(self: tempyx.DateTime) -> str"),
        (D.__str__, "__str__(self: tempyx.DateTime) -> str"),
        (D.__add__, "__add__(self: tempyx.DateTime, arg0: TimeDelta) -> tempyx.DateTime"),
        (
            T.__init__,
            (
                "__init__(self: tempyx.TimeDelta, years: int = 0, months: int = 0, days: int = 0, "
                "hours: int = 0, minutes: int = 0, seconds: int = 0, nanoseconds: int = 0) -> None"
            ),
        ),
        (T.total_seconds, "total_seconds(self: tempyx.TimeDelta) -> float"),
        (T.__repr__, "__repr__(self: tempyx.TimeDelta) -> str"),
        (T.__str__, "__str__(self: tempyx.TimeDelta) -> str"),
        (A.__init__, "__init__(self: tempyx.DateTimeArray, arg0: list[tempyx.DateTime]) -> None"),
        (A.__getitem__, "__getitem__(self: tempyx.DateTimeArray, arg0: int) -> tempyx.DateTime"),
        (A.__len__, "__len__(self: tempyx.DateTimeArray) -> int"),
    ]
    + [(getattr(D, n), f"{n}(self: tempyx.DateTime) -> {MATRIX}") for n in DATETIME_MATRIX_METHODS]
    + [
        (getattr(A, n), f"{n}(self: tempyx.DateTimeArray) -> list[float]")
        for n in ARRAY_FLOAT_ACCESSORS
    ]
    + [
        (getattr(A, n), f"{n}(self: tempyx.DateTimeArray) -> list[{MATRIX}]")
        for n in ARRAY_MATRIX_ACCESSORS
    ],
)
def test_method_signature(obj, signature):
    assert obj.__doc__ == signature + "\n"


ARRAY_LIKE = "numpy.typing.ArrayLike"


@pytest.mark.parametrize(
    ("name", "parameters"),
    [
        ("from_datetime64", f"values: {ARRAY_LIKE}"),
        ("from_jd", f"jd1: {ARRAY_LIKE}, jd2: {ARRAY_LIKE} = 0.0"),
        (
            "from_fields",
            (
                f"year: {ARRAY_LIKE}, month: {ARRAY_LIKE}, day: {ARRAY_LIKE}, "
                f"hour: {ARRAY_LIKE} = 0, minute: {ARRAY_LIKE} = 0, second: {ARRAY_LIKE} = 0, "
                f"nanosecond: {ARRAY_LIKE} = 0"
            ),
        ),
    ],
)
def test_array_builders_are_static_methods_with_signature_and_docstring(name, parameters):
    assert isinstance(A.__dict__[name], staticmethod)
    signature, blank, text = getattr(A, name).__doc__.split("\n", 2)
    assert signature == f"{name}({parameters}) -> tempyx.DateTimeArray"
    assert blank == "" and text.strip()


def test_sub_lists_both_overloads_in_registration_order():
    assert D.__sub__.__doc__ == (
        "__sub__(*args, **kwargs)\n"
        "Overloaded function.\n"
        "\n"
        "1. __sub__(self: tempyx.DateTime, arg0: tempyx.DateTime) -> TimeDelta\n"
        "\n"
        "2. __sub__(self: tempyx.DateTime, arg0: TimeDelta) -> tempyx.DateTime\n"
    )


@pytest.mark.parametrize(
    "call",
    [
        lambda: tempyx.linspace(D(2020, 1, 1), D(2020, 1, 2), n=3),
        lambda: tempyx.arange(D(2020, 1, 1), D(2020, 1, 2), step=tempyx.hours(1)),
        lambda: tempyx.jd_to_datetime(jd=2451545.0),
        lambda: tempyx.now(0),
        lambda: tempyx.days(n=1),
        lambda: D(2024, 1, 1).__add__(other=tempyx.days(1)),
        lambda: A([D(2024, 1, 1)]).__getitem__(index=0),
    ],
)
def test_operands_are_positional_only(call):
    with pytest.raises(TypeError):
        call()


@pytest.mark.parametrize(
    ("call", "expected"),
    [
        (lambda: tempyx.DateTime(year=2024, month=3, day=1, second=5).second, 5),
        (lambda: tempyx.TimeDelta(nanoseconds=4).nanoseconds, 4),
    ],
)
def test_constructors_take_keywords(call, expected):
    assert call() == expected


# NumPy results, state vectors and the tables' spans.
FLOATS = "numpy.ndarray[numpy.float64]"
ARRAY_LIKE = "numpy.typing.ArrayLike"
PAIR = f"tuple[{FLOATS}, {FLOATS}]"
N = tempyx.DateTimeArrayNumPy


def test_numpy_results_class_holds_the_twenty_accessors_in_the_lists_order():
    own = [attr for attr in N.__dict__ if attr not in CLASS_INTERNALS]
    # pybind11's __init__ of a class without a constructor refuses.
    assert own == ["__init__", *ARRAY_FLOAT_ACCESSORS, *ARRAY_MATRIX_ACCESSORS]
    with pytest.raises(TypeError, match="No constructor defined"):
        N()
    assert N.__module__ == "tempyx"
    assert "arr.np" in N.__doc__


@pytest.mark.parametrize(
    ("obj", "signature"),
    [
        (getattr(N, n), f"{n}(self: tempyx.DateTimeArrayNumPy) -> {FLOATS}")
        for n in ARRAY_FLOAT_ACCESSORS
    ]
    + [
        (getattr(N, n), f"{n}(self: tempyx.DateTimeArrayNumPy) -> {FLOATS}")
        for n in ARRAY_MATRIX_ACCESSORS
    ]
    + [
        (
            A.to_datetime64,
            "to_datetime64(self: tempyx.DateTimeArray) -> numpy.ndarray[numpy.datetime64]",
        ),
        (tempyx.tables, "tables() -> dict[str, object]"),
    ]
    + [
        (
            getattr(c, n),
            f"{n}(self: tempyx.{c.__name__}, r: {ARRAY_LIKE}, v: {ARRAY_LIKE}) -> {PAIR}",
        )
        for c in (A, D)
        for n in ("teme_to_itrf", "itrf_to_teme")
    ],
)
def test_arrays_out_signatures_lead_their_docstrings(obj, signature):
    assert first_line(obj) == signature
    assert len(obj.__doc__.strip().split("\n")) > 2  # a docstring after the signature
