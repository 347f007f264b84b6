#pragma once

// NumPy arrays for the entries that return them: new result arrays, made
// through NumPy's C API and filled natively, and rows of three numbers (state
// vectors) read from whatever a script passes, copied under the interpreter
// lock into a native buffer.

#include <pybind11/numpy.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

// An argument that is read as a NumPy array (read_vectors): any object,
// rendered "numpy.typing.ArrayLike" in signatures.
struct ArrayLike {
  py::object value;
};

// Imports NumPy (import_module: a thread that the interpreter ends inside
// the import stops there) and then looks up its C API, which runs no Python
// code once NumPy is imported; after the first success, only the look-up's
// result.  Throws error_already_set.
const py::detail::npy_api& numpy_api();

// A new C-contiguous, writeable array of the given shape whose elements are
// of `descr` (a reference to which is stolen), owning its uninitialised
// data: a new reference, or error_already_set (MemoryError when memory
// cannot hold it).  numpy_api() first.
PyObject* new_array(PyObject* descr, std::initializer_list<Py_intptr_t> shape);

// The first element of an array (its data pointer).
inline void* array_data(PyObject* array) { return py::detail::array_proxy(array)->data; }

// Copies `value` into out[0 .. 3 rows - 1], cast to float64: `value` is
// anything numpy.asarray takes (its __array__ or items may run Python code,
// where the interpreter may end the thread: such a thread stops there)
// whose array has shape (rows, 3), or (3,) when `rows` is SINGLE_VECTOR, and
// numbers that cast safely to float64 (booleans, integers, floats of up to
// 64 bits; any byte order, strides and alignment).  Other shapes raise
// ValueError, other element types TypeError, each naming `entry` and
// `argument`.  Copied with the lock held, in pieces of ROWS_PER_PIECE rows
// between which other threads may run (Pauses, and NumPy's own copying
// lets the lock go); an array whose shape or element type another thread
// changes meanwhile raises ValueError.  Throws
// error_already_set.
constexpr Py_ssize_t SINGLE_VECTOR = -1;
constexpr Py_ssize_t ROWS_PER_PIECE = 16384;
void read_vectors(const char* entry, const char* argument, PyObject* value, Py_ssize_t rows,
                  double* out);

}  // namespace tempyx::bindings

namespace pybind11::detail {

template <>
struct type_caster<tempyx::bindings::ArrayLike> {
  PYBIND11_TYPE_CASTER(tempyx::bindings::ArrayLike, const_name("numpy.typing.ArrayLike"));
  bool load(handle source, bool) {
    if (!source) return false;
    value.value = reinterpret_borrow<object>(source);
    return true;
  }
  static handle cast(const tempyx::bindings::ArrayLike& source, return_value_policy, handle) {
    return source.value.inc_ref();
  }
};

}  // namespace pybind11::detail
