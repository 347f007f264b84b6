"""The arrays in a batch matrix list are built like a single instant's matrix."""

import gc
import math
import sys

import numpy as np
import pytest
from tempyx_names import ARRAY_MATRIX_ACCESSORS

import tempyx


def layout(m):
    return (
        m.shape,
        m.dtype,
        m.strides,
        m.flags.f_contiguous,
        m.flags.c_contiguous,
        m.flags.writeable,
        m.flags.owndata,
        type(m.base).__name__,
        sys.getrefcount(m.base),
    )


@pytest.mark.parametrize("name", ARRAY_MATRIX_ACCESSORS)
def test_batch_matrix_has_the_layout_and_ownership_of_a_single_matrix(name):
    t = tempyx.DateTime(2020, 5, 17, 6, 30)
    [batch] = getattr(tempyx.DateTimeArray([t]), name)()
    single = getattr(t, name)()
    # Column-major heap copy owned by a capsule that only the array holds.
    assert layout(batch) == layout(single)
    assert layout(batch)[2:] == ((8, 24), True, False, True, False, "PyCapsule", 2)
    assert batch.tobytes(order="A") == single.tobytes(order="A")


def test_batch_lists_hold_only_new_objects():
    arr = tempyx.linspace(tempyx.DateTime(2020, 1, 1), tempyx.DateTime(2020, 1, 2), 4)
    floats = arr.gast()
    matrices = arr.itrf_to_j2000()
    # Held by the list alone (and the call's argument): no reference leaked.
    references = (sys.getrefcount(floats[3]), sys.getrefcount(matrices[3]))
    assert references == (2, 2)
    assert len({id(m.base) for m in matrices}) == 4
    assert all(isinstance(m, np.ndarray) for m in matrices)


def hostile_instants():
    """Instants whose assignable frame fields hold zeros of either sign,
    subnormal, huge and non-finite values, alone and together."""
    values = [0.0, -0.0, 5e-324, -1e-300, 1e16, -1e300, math.inf, -math.inf, math.nan]
    instants = []
    for fields in [(2020, 5, 17, 6, 30), (1750, 1, 1)]:
        for name in ("px", "py", "gmst"):
            for value in values:
                t = tempyx.DateTime(*fields)
                setattr(t, name, value)
                instants.append(t)
        for value in values:
            t = tempyx.DateTime(*fields)
            t.px = t.py = t.gmst = value
            instants.append(t)
    return instants


@pytest.mark.parametrize(
    "instants",
    [
        lambda: tempyx.linspace(tempyx.DateTime(1700, 1, 1), tempyx.DateTime(2400, 1, 1), 5001),
        # Both ends of the Earth-orientation table.
        lambda: tempyx.linspace(tempyx.DateTime(1992, 4, 28), tempyx.DateTime(1992, 5, 3), 999),
        lambda: tempyx.linspace(tempyx.DateTime(2023, 11, 28), tempyx.DateTime(2023, 12, 3), 999),
        lambda: tempyx.arange(
            tempyx.DateTime(2016, 12, 31, 23, 59, 30),
            tempyx.DateTime(2017, 1, 1, 0, 0, 30),
            tempyx.TimeDelta(nanoseconds=250_000_000),
        ),
        lambda: tempyx.DateTimeArray(hostile_instants()),
    ],
    ids=["1700-2400", "table-start", "table-end", "leap-second", "assigned-fields"],
)
@pytest.mark.parametrize("name", ARRAY_MATRIX_ACCESSORS)
def test_batch_matrices_are_the_single_instant_matrices_bit_for_bit(instants, name):
    arr = instants()
    batch = getattr(arr, name)()
    single = [getattr(arr[i], name)() for i in range(len(arr))]
    # Bytes, so that zero signs and NaN payloads count.
    assert [m.tobytes(order="A") for m in batch] == [m.tobytes(order="A") for m in single]


def test_a_matrix_outlives_the_rest_of_its_batch():
    # The heap copies of neighbouring matrices share allocations: dropping the
    # list and every other matrix must leave a kept one intact and alone.
    arr = tempyx.linspace(tempyx.DateTime(2020, 1, 1), tempyx.DateTime(2020, 2, 1), 300)
    matrices = arr.itrf_to_j2000()
    kept = {k: matrices[k] for k in (0, 63, 64, 150, 299)}
    del matrices
    gc.collect()
    for k, m in kept.items():
        assert m.tobytes(order="A") == arr[k].itrf_to_j2000().tobytes(order="A")
        references = sys.getrefcount(m.base)  # the capsule, held by its array alone
        assert references == 2
    m = kept[150]
    m[:] = 0.0
    assert kept[64].tobytes(order="A") == arr[64].itrf_to_j2000().tobytes(order="A")
