"""DateTimeArray: construction from sequences, element access and the batch accessors."""

import numpy as np
import pytest
from tempyx_names import (
    ARRAY_FLOAT_ACCESSORS,
    ARRAY_MATRIX_ACCESSORS,
    CALENDAR_FIELDS,
    DATETIME_FLOAT_FIELDS,
    INT32_MAX,
    INT32_MIN,
)

from tempyx import DateTime, DateTimeArray, TimeDelta

# Accessors whose values a single DateTime also exposes under the same name, kept in the
# array's registration order (gast, gmst, py, px), so a swapped pair shows up here.
SHARED_FLOAT_ACCESSORS = tuple(n for n in ARRAY_FLOAT_ACCESSORS if n in DATETIME_FLOAT_FIELDS)

# Instants with distinct leap-second offsets and Earth-orientation values.
VARIED = (
    (2000, 1, 1, 12),  # TAI-UTC 32 s, UT1-UTC 0.3550395 s
    (1999, 12, 31),  # negative GMST
    (2016, 12, 31, 12),  # TAI-UTC 36 s, UT1-UTC -0.408239 s (leap day)
    (2017, 1, 1),  # TAI-UTC 37 s
    (2010, 6, 15, 6, 30, 0, 13411),
)


def calendar(t):
    return tuple(getattr(t, name) for name in CALENDAR_FIELDS)


@pytest.fixture
def varied():
    return DateTimeArray([DateTime(*fields) for fields in VARIED])


# --- construction -------------------------------------------------------------


@pytest.mark.parametrize("container", [list, tuple, lambda items: DateTimeArray(list(items))])
def test_array_is_built_from_any_sequence_of_instants_in_order(container):
    instants = [DateTime(*fields) for fields in VARIED]
    arr = DateTimeArray(container(instants))
    assert len(arr) == len(VARIED)
    assert [calendar(arr[i]) for i in range(len(arr))] == [
        calendar(DateTime(*fields)) for fields in VARIED
    ]


def test_array_holds_copies_of_the_given_instants():
    t = DateTime(2020, 5, 17, 6, 30)
    jd = t.jd_utc
    arr = DateTimeArray([t, t])
    t.jd_utc = 0.0
    t.year = 1999
    assert arr.jd_utc() == [jd, jd]
    assert arr[0].year == 2020


def test_element_access_returns_a_new_copy_each_time(varied):
    element = varied[0]
    element.year = 1999
    element.jd_utc = 0.0
    assert varied[0].year == 2000
    assert varied[0].jd_utc == 2451545.0
    assert varied[0] is not varied[0]


def test_array_built_from_an_array_is_an_equal_independent_copy(varied):
    copy = DateTimeArray(varied)
    assert copy is not varied
    assert [calendar(t) for t in copy] == [calendar(t) for t in varied]
    for name in ARRAY_FLOAT_ACCESSORS:
        assert getattr(copy, name)() == getattr(varied, name)()


def test_empty_array_is_falsy_and_every_accessor_gives_an_empty_list():
    arr = DateTimeArray([])
    assert len(arr) == 0
    assert not arr
    for name in ARRAY_FLOAT_ACCESSORS + ARRAY_MATRIX_ACCESSORS:
        assert getattr(arr, name)() == []
    assert list(arr) == []


@pytest.mark.parametrize(
    ("args", "kwargs"),
    [
        ((iter([DateTime(2020, 1, 1)]),), {}),
        (((x for x in [DateTime(2020, 1, 1)]),), {}),
        (([DateTime(2020, 1, 1), 5],), {}),
        (([DateTime(2020, 1, 1), TimeDelta()],), {}),
        (("2020-01-01",), {}),
        ((b"abc",), {}),
        ((None,), {}),
        ((DateTime(2020, 1, 1),), {}),
        ((), {}),
        ((), {"seq": [DateTime(2020, 1, 1)]}),
        (([DateTime(2020, 1, 1)], [DateTime(2020, 1, 1)]), {}),
    ],
)
def test_array_constructor_refusals(args, kwargs):
    with pytest.raises(TypeError):
        DateTimeArray(*args, **kwargs)


# --- batch accessors ------------------------------------------------------------


@pytest.mark.parametrize("name", SHARED_FLOAT_ACCESSORS)
def test_float_accessor_gives_each_elements_field(varied, name):
    values = getattr(varied, name)()
    assert type(values) is list
    assert all(type(v) is float for v in values)
    assert values == [getattr(varied[i], name) for i in range(len(varied))]


def test_accessors_do_not_swap_neighbouring_quantities(varied):
    # The sample has px != py and gmst != gast at every instant.
    assert all(x != y for x, y in zip(varied.px(), varied.py()))
    assert all(a != b for a, b in zip(varied.gmst(), varied.gast()))


def test_leap_second_offsets_of_the_elements(varied):
    assert varied.tai_minus_utc() == [32.0, 32.0, 36.0, 37.0, 34.0]


def test_ut1_minus_utc_of_the_elements(varied):
    values = varied.ut1_minus_utc()
    assert values[0] == pytest.approx(0.3550395, abs=1e-12)
    assert values[2] == pytest.approx(-0.408239, abs=1e-12)
    for value, jd_utc, jd_ut1 in zip(values, varied.jd_utc(), varied.jd_ut1()):
        assert jd_ut1 == pytest.approx(jd_utc + value / 86400, abs=1e-9)


@pytest.mark.parametrize("name", ARRAY_MATRIX_ACCESSORS)
def test_matrix_accessor_gives_each_elements_matrix(varied, name):
    matrices = getattr(varied, name)()
    assert type(matrices) is list
    assert len(matrices) == len(varied)
    for i, m in enumerate(matrices):
        assert isinstance(m, np.ndarray)
        assert m.shape == (3, 3)
        assert m.dtype == np.float64
        assert m.flags.f_contiguous
        assert m.flags.writeable
        np.testing.assert_array_equal(m, getattr(varied[i], name)())


def test_matrices_in_the_returned_list_are_independent(varied):
    matrices = varied.itrf_to_j2000()
    saved = [m.copy() for m in matrices]
    matrices[0][:] = 0.0
    assert not np.shares_memory(matrices[0], matrices[1])
    np.testing.assert_array_equal(matrices[1], saved[1])
    np.testing.assert_array_equal(varied.itrf_to_j2000()[0], saved[0])
    np.testing.assert_array_equal(varied[0].itrf_to_j2000(), saved[0])


# --- indexing -----------------------------------------------------------------


@pytest.mark.parametrize("index", [1.0, "0", None, INT32_MAX + 1, INT32_MIN - 1])
def test_index_must_be_an_int32(varied, index):
    with pytest.raises(TypeError):
        varied[index]


@pytest.mark.parametrize(("index", "position"), [(0, 0), (4, 4), (-1, 4), (-2, 3), (-5, 0)])
def test_negative_index_counts_from_the_end(varied, index, position):
    assert calendar(varied[index]) == calendar(DateTime(*VARIED[position]))


@pytest.mark.parametrize("index", [5, 6, -6, INT32_MAX, INT32_MIN])
def test_index_outside_the_array_raises_index_error(varied, index):
    with pytest.raises(IndexError):
        varied[index]


def test_empty_array_has_no_element():
    for index in (0, -1):
        with pytest.raises(IndexError):
            DateTimeArray([])[index]


def test_iteration_visits_every_element_once_and_ends(varied):
    visited = [calendar(t) for t in varied]
    assert visited == [calendar(DateTime(*fields)) for fields in VARIED]
    assert [calendar(t) for t in list(varied)] == visited
