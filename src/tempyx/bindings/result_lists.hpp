#pragma once

// The batch accessors of DateTimeArray, written straight into a new list
// (one float, or one new 3 x 3 array with its own copy, per element, in
// element order) without an intermediate native sequence.  Their values
// equal the native DateTimeArray accessors of the same names.  Long lists
// let other threads in every few hundred microseconds of work while they
// are made, and a list that fails half-way is freed the same way.

#include <pybind11/eigen.h>
#include <pybind11/typing.h>

#include <cstddef>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"

namespace tempyx::bindings {

// A new list of n slots, filled in place.  While its slots fill, other
// threads run at every pause, so the list is kept from the garbage
// collector's view (gc.get_objects(), a collection) until it is complete:
// nobody else can see a slot that is still empty.
class ListBuilder {
 public:
  // Throws error_already_set (MemoryError).
  explicit ListBuilder(size_t n);
  void set(size_t i, PyObject* item) {  // steals item
    PyList_SET_ITEM(list_.get(), static_cast<Py_ssize_t>(i), item);
    filled_ = i + 1;
  }
  PyObject** items() const { return reinterpret_cast<PyListObject*>(list_.get())->ob_item; }
  // The complete list, handed on.
  py::object finish();
  // With the Python exception of a failure set: frees the items made so
  // far, letting other threads in as it goes, and throws that exception.
  [[noreturn]] void fail();

 private:
  Owned list_;
  size_t filled_ = 0;
};

using Field = double DateTime::*;
using FrameMethod = Eigen::Matrix3d (DateTime::*)() const;

// The list of the field of every element, as floats.
py::typing::List<double> field_list(const DateTimeArray& array, Field field);

// The list of the matrix that method gives for every element, each as a new
// float64 array of shape (3, 3), column-major, writeable, owning a copy
// (through a capsule set as its base).
py::typing::List<Eigen::Matrix3d> matrix_list(const DateTimeArray& array, FrameMethod method);

// The accessors as registered: one function per field or method.
template <Field F>
py::typing::List<double> gather_field(const DateTimeArray& array) {
  return field_list(array, F);
}

template <FrameMethod M>
py::typing::List<Eigen::Matrix3d> gather_matrix(const DateTimeArray& array) {
  return matrix_list(array, M);
}

}  // namespace tempyx::bindings
