"""The arrays in a batch matrix list are built like a single instant's matrix."""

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
