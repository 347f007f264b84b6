#pragma once

// NumPy's C API for the bindings, and the arrays that entries return.  Every
// use of NumPy's C API in the module goes through numpy_api(), which reads
// NumPy's own function table without running NumPy's Python code, so that a
// thread the interpreter ends at exit always stops in a handed_over place
// (interpreter_lock.hpp).  pybind11's look-up (npy_api::get) is never used:
// on its first use in a process it runs NumPy's NumpyVersion in Python and
// takes the interpreter lock back in a destructor (~gil_scoped_release).

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

// NumPy's C API: the functions the module calls, from NumPy's table (its
// _ARRAY_API capsule, slots as numpy/__multiarray_api.h numbers them, the
// same in NumPy 1 and 2), the array type, and the C API's feature version,
// which tells the layout of a dtype (NumPy 2 from 0x12).
struct NumpyApi {
  PyTypeObject* array_type;
  unsigned feature_version;
  PyObject* (*descr_from_type)(int type);
  int (*descr_converter)(PyObject* object, PyObject** descr);
  PyObject* (*from_any)(PyObject* object, PyObject* descr, int min_depth, int max_depth,
                        int requirements, PyObject* context);
  PyObject* (*new_from_descr)(PyTypeObject* type, PyObject* descr, int nd, Py_intptr_t* shape,
                              Py_intptr_t* strides, void* data, int flags, PyObject* object);
  int (*set_base_object)(PyObject* array, PyObject* base);
};

// NumPy's type number of float64, and the flags the module passes.
constexpr int NPY_FLOAT64 = py::detail::npy_api::NPY_DOUBLE_;
constexpr int NPY_ENSURE_ARRAY = py::detail::npy_api::NPY_ARRAY_ENSUREARRAY_;
constexpr int NPY_F_CONTIGUOUS = py::detail::npy_api::NPY_ARRAY_F_CONTIGUOUS_;
constexpr int NPY_WRITEABLE = py::detail::npy_api::NPY_ARRAY_WRITEABLE_;

// NumPy's C API, NumPy imported first through import_module (a thread that
// the interpreter ends inside the import stops there); after the first
// success, only the look-up's result.  Throws error_already_set
// (ImportError without NumPy).  Called with the lock held.
const NumpyApi& numpy_api();

// Whether object is a NumPy array (numpy.ndarray or a subclass), told from
// its type's name, so that NumPy need not be imported to ask.
bool is_ndarray(PyObject* object);

// A new C-contiguous, writeable array of the given shape whose elements are
// of `descr` (a reference to which is stolen), owning its uninitialised
// data: a new reference, or error_already_set (MemoryError when memory
// cannot hold it).  numpy_api() first.
PyObject* new_array(PyObject* descr, std::initializer_list<Py_intptr_t> shape);
// The same of float64 and of datetime64[ns].
PyObject* new_doubles(std::initializer_list<Py_intptr_t> shape);
PyObject* new_datetime64_ns(Py_intptr_t count);

// The first element of an array (its data pointer).
inline void* array_data(PyObject* array) { return py::detail::array_proxy(array)->data; }

// An argument that the entry reads as a NumPy array (numpy_input.hpp): any
// object, taken as it comes, rendered "numpy.typing.ArrayLike" in
// signatures.
struct ArrayLike {
  py::object object;
};

}  // namespace tempyx::bindings

namespace pybind11::detail {

template <>
struct type_caster<tempyx::bindings::ArrayLike> {
  PYBIND11_TYPE_CASTER(tempyx::bindings::ArrayLike, const_name("numpy.typing.ArrayLike"));
  bool load(handle source, bool /* convert */) {
    if (!source) return false;
    value.object = reinterpret_borrow<object>(source);
    return true;
  }
  static handle cast(const tempyx::bindings::ArrayLike& source, return_value_policy, handle) {
    return source.object.inc_ref();
  }
};

}  // namespace pybind11::detail
