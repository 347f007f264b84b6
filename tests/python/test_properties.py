"""Properties that hold for every ordinary instant, checked on generated ones."""

import datetime as pydt

import numpy as np
from child import EMULATED_EXAMPLES, EMULATOR
from hypothesis import given, settings
from hypothesis import strategies as st
from strategies import calendar_fields

import tempyx

FRAME_METHODS = [
    "gtod_to_itrf", "teme_to_gtod", "tod_to_teme", "mod_to_tod", "j2000_to_mod", "itrf_to_j2000",
]  # fmt: skip
FIELD_ACCESSORS = [
    "jd_utc", "jd_ut1", "jd_tai", "jd_tt", "mjd_utc", "mjd_ut1", "mjd_tai", "mjd_tt",
    "gast", "gmst", "py", "px",
]  # fmt: skip
CALENDAR_FIELDS = ["year", "month", "day", "hour", "minute", "second", "nanosecond"]

# Fewer under an emulator (conftest.py).
SETTINGS = settings(max_examples=EMULATED_EXAMPLES if EMULATOR else 60, deadline=None)


instants = calendar_fields(st.integers(1, 9999)).map(lambda f: tempyx.DateTime(*f))
gregorian_instants = calendar_fields(st.integers(1583, 9999)).map(lambda f: tempyx.DateTime(*f))


def fields(t):
    return [getattr(t, name) for name in CALENDAR_FIELDS]


def as_python_datetime(t):
    whole = pydt.datetime(t.year, t.month, t.day, t.hour, t.minute, t.second)
    return whole + pydt.timedelta(microseconds=t.nanosecond / 1000)


@SETTINGS
@given(instants, instants)
def test_adding_the_calendar_difference_gives_back_the_instant(a, b):
    back = b + (a - b)
    assert fields(back) == fields(a)
    assert back.jd_utc == a.jd_utc


@SETTINGS
@given(gregorian_instants)
def test_julian_date_names_the_instant_within_a_tenth_of_a_millisecond(t):
    u = tempyx.jd_to_datetime(t.jd_utc)
    assert abs(as_python_datetime(u) - as_python_datetime(t)) < pydt.timedelta(microseconds=100)
    assert abs(u.jd_utc - t.jd_utc) * 86400 < 1e-4


@SETTINGS
@given(instants)
def test_every_frame_matrix_is_a_proper_rotation(t):
    for method in FRAME_METHODS:
        m = getattr(t, method)()
        np.testing.assert_allclose(m @ m.T, np.eye(3), rtol=0, atol=1e-12, err_msg=method)
        assert abs(np.linalg.det(m) - 1) < 1e-12, method


scribbles = st.lists(
    st.tuples(
        st.sampled_from(["px", "py", "gmst", "gast", "jd_utc", "mjd_tt"]),
        st.floats(allow_nan=True, allow_infinity=True),
    ),
    max_size=3,
)


@SETTINGS
@given(st.lists(st.tuples(instants, scribbles), max_size=5))
def test_array_accessors_equal_the_per_element_values(items):
    elements = []
    for t, overwrites in items:
        for name, value in overwrites:
            setattr(t, name, value)
        elements.append(t)
    arr = tempyx.DateTimeArray(elements)
    assert len(arr) == len(elements)
    for name in FIELD_ACCESSORS:
        gathered = getattr(arr, name)()
        expected = [getattr(t, name) for t in elements]
        np.testing.assert_array_equal(gathered, expected, err_msg=name)
    for name in FRAME_METHODS:
        gathered = getattr(arr, name)()
        assert len(gathered) == len(elements)
        for m, t in zip(gathered, elements):
            np.testing.assert_array_equal(m, getattr(t, name)(), err_msg=name)
    # The two offsets have no attribute of their own on an instant: they are what separates its
    # modified Julian dates on the scales (none of which is overwritten above).
    for t, tai_minus_utc, ut1_minus_utc in zip(elements, arr.tai_minus_utc(), arr.ut1_minus_utc()):
        assert abs((t.mjd_tai - t.mjd_utc) * 86400 - tai_minus_utc) < 1e-5
        assert abs((t.mjd_ut1 - t.mjd_utc) * 86400 - ut1_minus_utc) < 1e-5
