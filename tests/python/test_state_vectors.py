"""Positions and velocities between TEME (SGP4's frame) and ITRF, for one
instant and for many: against skyfield's independent transformation fed the
same UT1 and pole, as inverses of each other, and element by element equal
to the single instant's."""

import math

import numpy as np
import pytest

import tempyx
from tempyx import DateTime

ARCSECOND = math.pi / 180 / 3600
DAY = 86400.0


@pytest.fixture(scope="module")
def states():
    """Instants over the Earth-orientation table (a nonzero pole) and beyond,
    with states from low orbits to geostationary distance, in km and km/s."""
    rng = np.random.default_rng(2006)
    arr = tempyx.linspace(DateTime(1990, 1, 1), DateTime(2030, 1, 1, 0, 0, 0, 123), 301)
    directions = rng.normal(size=(len(arr), 3))
    radius = rng.uniform(6500, 42_164, (len(arr), 1))
    r = directions / np.linalg.norm(directions, axis=1, keepdims=True) * radius
    v = rng.normal(size=(len(arr), 3)) * 5
    return arr, r, v


def test_teme_to_itrf_agrees_with_skyfield_fed_the_same_ut1_and_pole(states):
    # Not in the aarch64 root, whose packages are Debian's.
    teme_to_itrf = pytest.importorskip("skyfield.sgp4lib").TEME_to_ITRF
    arr, r, v = states
    r_itrf, v_itrf = arr.teme_to_itrf(r, v)
    jd_ut1, px, py = arr.np.jd_ut1(), arr.np.px(), arr.np.py()
    worst_r = worst_v = 0.0
    for i in range(len(arr)):
        # skyfield takes velocities per day and the pole in radians.
        want_r, want_v = teme_to_itrf(
            jd_ut1[i], r[i], v[i] * DAY, px[i] * ARCSECOND, py[i] * ARCSECOND
        )
        worst_r = max(worst_r, np.abs(r_itrf[i] - want_r).max())
        worst_v = max(worst_v, np.abs(v_itrf[i] - want_v / DAY).max())
    # Sub-millimetre and sub-mm/s out to geostationary distance.  The two
    # differ by the rounding of GMST's polynomial in seconds (about 1e9 s,
    # resolved to 1.2e-7 s: 1e-11 rad, 0.1 mm at 7000 km), which skyfield
    # forms from the day fraction, by the order of the pole's two rotations
    # (second order in the pole) and by GMST's slowly changing rate, which
    # skyfield includes.
    assert worst_r < 1e-6
    assert worst_v < 1e-9


def test_itrf_to_teme_undoes_teme_to_itrf(states):
    arr, r, v = states
    back_r, back_v = arr.itrf_to_teme(*arr.teme_to_itrf(r, v))
    assert np.abs(back_r - r).max() < 1e-15 * 42_164 * 4
    assert np.abs(back_v - v).max() < 1e-13


def test_a_station_fixed_in_the_itrf_moves_eastward_in_teme():
    # The sign of the Earth-rotation term: a point at rest on the Earth moves
    # at w x r in TEME, eastward, 0.465 km/s on the equator.
    t = DateTime(2020, 5, 17, 6, 30)
    station = np.array([6378.137, 0.0, 0.0])
    r_teme, v_teme = t.itrf_to_teme(station, np.zeros(3))
    w = np.array([0, 0, 2 * math.pi * 1.002737909350795 / 86400])
    assert np.allclose(v_teme, np.cross(w, r_teme), rtol=0, atol=1e-15)
    assert np.linalg.norm(v_teme) == pytest.approx(0.4651, abs=1e-4)


def test_each_row_equals_the_single_instants_bit_for_bit(states):
    arr, r, v = states
    for forward in ("teme_to_itrf", "itrf_to_teme"):
        rows_r, rows_v = getattr(arr, forward)(r, v)
        for i in range(0, len(arr), 7):
            one_r, one_v = getattr(arr[i], forward)(r[i], v[i])
            assert (one_r.tobytes(), one_v.tobytes()) == (rows_r[i].tobytes(), rows_v[i].tobytes())


# Inputs that hold the same numbers: any element type that casts safely to
# float64, any byte order, strides and writeability, nested lists.
INPUT_FORMS = {
    "float64": lambda a: a,
    "list": lambda a: a.tolist(),
    "big-endian": lambda a: a.astype(">f8"),
    "Fortran order": np.asfortranarray,
    "every other row of a larger array": lambda a: np.repeat(a, 2, axis=0)[::2],
    "read-only": lambda a: np.lib.stride_tricks.as_strided(a, writeable=False),
    "int32": lambda a: a.astype(np.int32),
    "float32": lambda a: a.astype(np.float32),
    "bool": lambda a: a != 0,
    "masked array": np.ma.masked_array,
}


@pytest.mark.parametrize("form", INPUT_FORMS)
def test_every_input_form_gives_the_results_of_its_float64_values(form):
    arr = tempyx.linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 5)
    r = np.arange(15.0).reshape(5, 3) * 1000 - 7000
    v = np.arange(15.0).reshape(5, 3) - 7
    given_r, given_v = INPUT_FORMS[form](r), INPUT_FORMS[form](v)
    values_r = np.asarray(given_r, dtype=np.float64)
    values_v = np.asarray(given_v, dtype=np.float64)
    out = arr.teme_to_itrf(given_r, given_v)
    expected = arr.teme_to_itrf(values_r, values_v)
    for got, want in zip(out, expected, strict=True):
        assert type(got) is np.ndarray and got.shape == (5, 3) and got.flags.c_contiguous
        assert got.tobytes() == want.tobytes()
    one = arr[2].teme_to_itrf(INPUT_FORMS[form](r[2]), INPUT_FORMS[form](v[2]))
    assert one[0].tobytes() == expected[0][2].tobytes()


def test_nan_and_infinity_spread_within_their_own_row():
    arr = tempyx.linspace(DateTime(2020, 1, 1), DateTime(2020, 1, 2), 6)
    r = np.full((6, 3), 7000.0)
    v = np.full((6, 3), 1.0)
    r[1, 0] = math.nan
    v[4, 2] = math.inf
    out_r, out_v = arr.teme_to_itrf(r, v)
    clean_r, clean_v = arr.teme_to_itrf(np.full((6, 3), 7000.0), np.full((6, 3), 1.0))
    assert np.isnan(out_r[1]).all() and np.isnan(out_v[1]).all()
    # An infinity meets the rotations' zeros (0 x inf), as in any matrix product.
    assert not np.isfinite(out_v[4]).any() and (out_r[4] == clean_r[4]).all()
    others = [0, 2, 3, 5]
    assert (out_r[others] == clean_r[others]).all() and (out_v[others] == clean_v[others]).all()


def test_inputs_are_copied_and_the_results_are_new_arrays():
    t = DateTime(2020, 1, 1)
    r, v = np.array([7000.0, 0, 0]), np.array([0, 7.5, 0])
    out_r, out_v = t.teme_to_itrf(r, v)
    assert out_r is not r and not np.shares_memory(out_r, r) and (r == [7000, 0, 0]).all()
    assert out_r.flags.owndata and out_v.flags.owndata
