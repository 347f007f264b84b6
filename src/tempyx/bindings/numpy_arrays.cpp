#include "tempyx/bindings/numpy_arrays.hpp"

#include <string>

namespace tempyx::bindings {

namespace {

// "(2, 3)", "(3,)" or "()": an array's shape as NumPy writes it.
std::string shape_text(const py::array& a) {
  std::string text = "(";
  for (py::ssize_t k = 0; k < a.ndim(); ++k) {
    text += (k > 0 ? ", " : "") + std::to_string(a.shape(k));
  }
  return text + (a.ndim() == 1 ? ",)" : ")");
}

// Whether NumPy casts the element type to float64 safely: booleans,
// integers, and floats of up to 64 bits (numpy.can_cast(dtype, float64,
// "safe")).
bool casts_safely_to_double(const py::dtype& dtype) {
  const char kind = dtype.kind();
  return kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && dtype.itemsize() <= 8);
}

// Raises the error of a value that is not of the element type or shape read.
void check_vectors(const char* entry, const char* argument, const py::array& a, Py_ssize_t rows) {
  if (!casts_safely_to_double(a.dtype())) {
    throw py::type_error(std::string(entry) + ": " + argument +
                         " must hold real numbers that cast safely to float64 (booleans, "
                         "integers or floats of up to 64 bits), not " +
                         py::str(a.dtype()).cast<std::string>());
  }
  const bool single = rows == SINGLE_VECTOR;
  const bool fits = single ? a.ndim() == 1 && a.shape(0) == 3
                           : a.ndim() == 2 && a.shape(0) == rows && a.shape(1) == 3;
  if (!fits) {
    throw py::value_error(
        std::string(entry) + ": " + argument + " must have shape " +
        (single ? std::string("(3,)")
                : "(" + std::to_string(rows) + ", 3), one row per instant of the array,") +
        " not " + shape_text(a));
  }
}

// A float64 array over out[0 .. 3 count - 1], not owning it, shaped as the
// rows read: (count, 3), or (3,) for a single vector.
PyObject* view_of(const py::detail::npy_api& api, double* out, Py_ssize_t count, bool single) {
  Py_intptr_t shape[2] = {count, 3};
  Py_intptr_t vector_shape[1] = {3};
  return api.PyArray_NewFromDescr_(
      api.PyArray_Type_, api.PyArray_DescrFromType_(py::detail::npy_api::NPY_DOUBLE_),
      single ? 1 : 2, single ? vector_shape : shape, nullptr, out,
      py::detail::npy_api::NPY_ARRAY_C_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_WRITEABLE_,
      nullptr);
}

}  // namespace

const py::detail::npy_api& numpy_api() {
  // Once the look-up has succeeded, NumPy's C API stays loaded for the rest
  // of the process, and later calls skip the import (a microsecond or two).
  // Read and written with the lock held.
  static bool looked_up = false;
  if (looked_up) return py::detail::npy_api::get();
  if (Owned(import_module("numpy")).get() == nullptr) throw py::error_already_set();
  const py::detail::npy_api& api = py::detail::npy_api::get();
  looked_up = true;
  return api;
}

PyObject* new_array(PyObject* descr, std::initializer_list<Py_intptr_t> shape) {
  const py::detail::npy_api& api = py::detail::npy_api::get();
  PyObject* array =
      api.PyArray_NewFromDescr_(api.PyArray_Type_, descr, static_cast<int>(shape.size()),
                                const_cast<Py_intptr_t*>(shape.begin()), nullptr, nullptr, 0,
                                nullptr);  // with no data given, flags 0 is C order
  if (array == nullptr) throw py::error_already_set();
  return array;
}

void read_vectors(const char* entry, const char* argument, PyObject* value, Py_ssize_t rows,
                  double* out) {
  const py::detail::npy_api& api = numpy_api();
  // The array numpy.asarray(value) gives: the array itself, a base-class
  // view of a subclass, or a new array from a sequence or from the value's
  // __array__, which may run Python code.
  PyObject* converted = nullptr;
  handed_over([&] {
    converted = api.PyArray_FromAny_(value, nullptr, 0, 0,
                                     py::detail::npy_api::NPY_ARRAY_ENSUREARRAY_, nullptr);
  });
  const Owned source(converted);
  if (source.get() == nullptr) throw py::error_already_set();
  const auto a = py::reinterpret_borrow<py::array>(source.get());
  check_vectors(entry, argument, a, rows);
  const bool single = rows == SINGLE_VECTOR;
  const Py_ssize_t count = single ? 1 : rows;
  PauseClock::time_point since = PauseClock::now();
  for (Py_ssize_t begin = 0; begin < count; begin += ROWS_PER_PIECE) {
    // Other threads run while NumPy copies a piece and at the pauses: one
    // may have reshaped the array or changed its element type in place.
    if (begin > 0 && (!casts_safely_to_double(a.dtype()) || a.ndim() != 2 || a.shape(0) != rows ||
                      a.shape(1) != 3)) {
      throw py::value_error(std::string(entry) + ": " + argument +
                            " changed its shape or element type while it was read");
    }
    const Py_ssize_t end = begin + ROWS_PER_PIECE < count ? begin + ROWS_PER_PIECE : count;
    const Owned piece(single ? (Py_INCREF(source.get()), source.get())
                             : PySequence_GetSlice(source.get(), begin, end));
    if (piece.get() == nullptr) throw py::error_already_set();
    const Owned target(view_of(api, out + 3 * begin, end - begin, single));
    if (target.get() == nullptr) throw py::error_already_set();
    // NumPy lets the lock go while it copies more than a few hundred
    // elements, and takes it back: a place where the interpreter may end
    // the thread.
    int copied = -1;
    handed_over([&] { copied = api.PyArray_CopyInto_(target.get(), piece.get()); });
    if (copied != 0) throw py::error_already_set();
    if (end < count && PauseClock::now() - since >= Pauses::PERIOD) {
      if (!Pauses::pause()) throw py::error_already_set();
      since = PauseClock::now();
    }
  }
}

}  // namespace tempyx::bindings
