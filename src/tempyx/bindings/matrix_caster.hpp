#pragma once

// The conversion of a returned 3 x 3 matrix (a frame matrix of one instant)
// to a NumPy array: the array pybind11's Eigen conversion makes (float64,
// shape (3, 3), column-major, writeable, its heap copy owned by a capsule
// set as its base; the same rendered name), made through NumPy's C API as
// numpy_api.hpp looks it up, never through pybind11's look-up, which runs
// Python code and takes the lock back in a destructor on its first use in
// a process.  Results only: no entry takes a matrix.  Included by
// python.hpp, so that every source of the bindings sees this conversion
// before any use.

#include <pybind11/eigen.h>

#include <Eigen/Core>

namespace tempyx::bindings {

// The matrix as a new array, made as a batch list's items are
// (result_lists.cpp): a new reference.  Throws error_already_set
// (MemoryError, ImportError without NumPy).
PyObject* matrix_array(const Eigen::Matrix3d& matrix);

}  // namespace tempyx::bindings

namespace pybind11::detail {

template <>
struct type_caster<Eigen::Matrix3d> {
  PYBIND11_TYPE_CASTER(Eigen::Matrix3d, EigenProps<Eigen::Matrix3d>::descriptor);
  static handle cast(const Eigen::Matrix3d& source, return_value_policy, handle) {
    return tempyx::bindings::matrix_array(source);
  }
};

}  // namespace pybind11::detail
