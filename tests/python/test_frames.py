"""Frame matrices J2000 - MOD - TOD - TEME - GTOD - ITRF: rotation properties, the
chain, which fields each matrix reads, and the arrays handed to scripts."""

import math

import numpy as np
import pytest
from tempyx_names import DATETIME_MATRIX_METHODS

import tempyx

ARCSEC = math.pi / (180 * 3600)
J2000 = 2451545.0

INSTANTS = [
    (1972, 1, 1),
    (1988, 2, 29, 13, 14, 15),
    (2000, 1, 1, 12),
    (2016, 12, 31, 23, 59, 60),
    (2020, 5, 17, 6, 30),
    (2029, 8, 9, 10, 11, 12, 13),
]


def r3(angle):
    """Frame rotation about axis 3 (counter-clockwise axes for a positive angle)."""
    c, s = math.cos(angle), math.sin(angle)
    return np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])


def matrices(t):
    return {name: getattr(t, name)() for name in DATETIME_MATRIX_METHODS}


def chain(t):
    """J2000 to ITRF as the product of the five elementary frame matrices."""
    return t.gtod_to_itrf() @ t.teme_to_gtod() @ t.tod_to_teme() @ t.mod_to_tod() @ t.j2000_to_mod()


@pytest.fixture(params=INSTANTS, ids=lambda f: "-".join(map(str, f)))
def t(request):
    return tempyx.DateTime(*request.param)


@pytest.mark.parametrize("method", DATETIME_MATRIX_METHODS)
def test_every_matrix_is_a_proper_rotation(t, method):
    m = getattr(t, method)()
    np.testing.assert_allclose(m @ m.T, np.eye(3), atol=1e-14)
    assert np.linalg.det(m) == pytest.approx(1.0, abs=1e-14)


def test_itrf_to_j2000_is_the_transposed_chain(t):
    product = chain(t)
    np.testing.assert_allclose(t.itrf_to_j2000(), product.T, atol=1e-15)
    np.testing.assert_allclose(product @ t.itrf_to_j2000(), np.eye(3), atol=1e-14)


def test_precession_vanishes_at_j2000_tt():
    # 11:58:55.816 UTC is 12:00:00 TT on 2000-01-01 (TAI - UTC 32 s, TT - TAI 32.184 s).
    t = tempyx.DateTime(2000, 1, 1, 11, 58, 55, 816_000_000)
    assert t.jd_tt == pytest.approx(J2000, abs=1e-9)
    np.testing.assert_allclose(t.j2000_to_mod(), np.eye(3), atol=1e-12)


def test_precession_grows_with_time():
    # Over one century the mean equinox moves by about 5029 arcseconds of general precession.
    t = tempyx.DateTime(2100, 1, 1, 12)
    m = t.j2000_to_mod()
    angle = math.acos((np.trace(m) - 1) / 2)
    assert angle / ARCSEC == pytest.approx(5029 * (t.jd_tt - J2000) / 36525, rel=0.01)


def test_earth_rotation_is_r3_of_gmst(t):
    np.testing.assert_allclose(t.teme_to_gtod(), r3(t.gmst), atol=1e-15)


def test_tod_to_gtod_turns_by_gmst_plus_equation_without_the_node_terms(t):
    """TEME-to-GTOD after TOD-to-TEME is r3(gmst + dpsi cos eps), not r3(gast): gast
    also holds 0.00264" sin(node) + 0.000063" sin(2 node)."""
    teme = t.tod_to_teme()
    equation = math.atan2(teme[0, 1], teme[0, 0])
    np.testing.assert_allclose(teme, r3(equation), atol=1e-15)
    assert abs(equation) < 1e-4
    np.testing.assert_allclose(t.teme_to_gtod() @ teme, r3(t.gmst + equation), atol=1e-15)

    T = (t.jd_tt - J2000) / 36525
    node = (
        (-0.00005939 * T**3 + 0.007702 * T**2 + 7.4722 * T - 6962890.5431) * T + 450160.398036
    ) * ARCSEC
    node_terms = 0.00264 * ARCSEC * math.sin(node) + 0.000063 * ARCSEC * math.sin(2 * node)
    assert t.gast - t.gmst - equation == pytest.approx(node_terms, abs=1e-14)


def test_tod_to_gtod_differs_from_r3_gast():
    t = tempyx.DateTime(2000, 1, 1, 12)  # node at ~125 degrees: the node terms are ~1e-8 rad
    product = t.teme_to_gtod() @ t.tod_to_teme()
    assert np.abs(product - r3(t.gast)).max() > 5e-9


@pytest.mark.parametrize(
    ("field", "changed"),
    [
        ("gmst", {"teme_to_gtod", "itrf_to_j2000"}),
        ("px", {"gtod_to_itrf", "itrf_to_j2000"}),
        ("py", {"gtod_to_itrf", "itrf_to_j2000"}),
        ("gast", set()),
        ("jd_tt", set()),
        ("jd_ut1", set()),
        ("mjd_tt", set()),
    ],
)
def test_assigned_field_changes_only_the_matrices_that_read_it(field, changed):
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    before = matrices(t)
    setattr(t, field, getattr(t, field) + 0.5)
    after = matrices(t)
    differing = {
        name for name in DATETIME_MATRIX_METHODS if not np.array_equal(before[name], after[name])
    }
    assert differing == changed


def test_matrices_follow_gmst_assignment():
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    t.gmst = 1.25
    np.testing.assert_allclose(t.teme_to_gtod(), r3(1.25), atol=1e-15)
    np.testing.assert_allclose(t.itrf_to_j2000(), chain(t).T, atol=1e-15)


def test_zero_polar_motion_is_the_identity():
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    t.px = 0.0
    t.py = 0.0
    assert np.array_equal(t.gtod_to_itrf(), np.eye(3))


def _pole_in_itrf(px, py):
    """Third column of r2(-xp) r1(-yp): where the GTOD pole lands in ITRF."""
    xp, yp = px * ARCSEC, py * ARCSEC
    return (math.sin(xp) * math.cos(yp), -math.sin(yp), math.cos(xp) * math.cos(yp))


@pytest.mark.parametrize(
    "setup",
    [
        pytest.param(lambda t: None, id="table-row-2000-01-01"),
        pytest.param(lambda t: (setattr(t, "px", 0.0433), setattr(t, "py", 0.37787)), id="set"),
    ],
)
def test_polar_motion_third_column(setup):
    t = tempyx.DateTime(2000, 1, 1)
    setup(t)
    column = t.gtod_to_itrf()[:, 2]
    assert column[0] == pytest.approx(2.0992432e-7, rel=1e-7)
    assert column[1] == pytest.approx(-1.8319655e-6, rel=1e-7)
    assert column[2] == pytest.approx(0.9999999999983, abs=1e-13)
    np.testing.assert_allclose(column, _pole_in_itrf(0.0433, 0.37787), rtol=0, atol=1e-18)


def test_polar_motion_full_matrix():
    t = tempyx.DateTime(2000, 1, 1)
    t.px, t.py = 0.25, -0.4
    xp, yp = 0.25 * ARCSEC, -0.4 * ARCSEC
    r2 = np.array(
        [[math.cos(-xp), 0, -math.sin(-xp)], [0, 1, 0], [math.sin(-xp), 0, math.cos(-xp)]]
    )
    r1 = np.array(
        [[1, 0, 0], [0, math.cos(-yp), math.sin(-yp)], [0, -math.sin(-yp), math.cos(-yp)]]
    )
    # Within the 4 ulp by which the library's sines and cosines (libmvec's on
    # AVX2 CPUs) may differ from the C library's.
    np.testing.assert_allclose(t.gtod_to_itrf(), r2 @ r1, rtol=0, atol=4.5e-16)


@pytest.mark.parametrize("method", DATETIME_MATRIX_METHODS)
def test_returned_array_is_a_fresh_fortran_ordered_float64_copy(method):
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    m = getattr(t, method)()
    assert isinstance(m, np.ndarray)
    assert m.shape == (3, 3)
    assert m.dtype == np.float64
    assert m.flags.f_contiguous
    assert not m.flags.c_contiguous
    assert m.strides == (8, 24)
    assert m.flags.writeable
    assert not m.flags.owndata
    assert m.base is not None

    reference = m.copy()
    m[:] = 42.0
    again = getattr(t, method)()
    assert again is not m
    assert not np.shares_memory(again, m)
    np.testing.assert_array_equal(again, reference)
