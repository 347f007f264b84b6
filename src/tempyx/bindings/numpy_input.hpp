#pragma once

// The NumPy arguments of batch entries: each argument as numpy.asarray sees
// it, its dtype and shape, and its elements copied into native storage
// while the interpreter lock is held, so that the native work that follows
// without the lock reads nothing another thread can write.  Any byte order,
// any strides, read-only arrays and views are read as they are; long copies
// let other threads in every few hundred microseconds (Pauses), and an
// array that another thread reshapes, retypes or resizes meanwhile is
// refused (ValueError), never read past its end.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/numpy_api.hpp"
#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

// Raises MemoryError naming the function, the count and what they are.
[[noreturn]] void throw_too_many(const char* function, size_t n, size_t bytes_each,
                                 const char* what);

// Native storage for n elements, not initialised (its pages are first
// touched by the copy that fills them); MemoryError when memory cannot hold
// them.
template <typename T>
std::unique_ptr<T[]> native_storage(size_t n, const char* function, const char* what) {
  try {
    return std::unique_ptr<T[]>(new T[n]);
  } catch (const std::bad_alloc&) {
    throw_too_many(function, n, sizeof(T), what);
  }
}

// One argument of a batch entry as a NumPy array: the argument itself when
// it is an ndarray (or a subclass), else the array that numpy.asarray would
// make of it (NumPy's PyArray_FromAny), which may run Python code (an
// __array__ method, a sequence's items) and so hands the thread over
// (handed_over).  `function` and `name` name the entry and the argument in
// messages: "from_jd: jd2 ...".  Used with the lock held, throughout.
class InputArray {
 public:
  InputArray(PyObject* argument, const char* function, const char* name);

  PyObject* array() const { return array_.get(); }
  const char* function() const { return function_; }
  const char* name() const { return name_; }
  // The dtype: its kind ('M' datetime64, 'b' bool, 'i' and 'u' integers,
  // 'f' floats, 'U' str, 'O' objects, ...) and the bytes of an element.
  char kind() const;
  int64_t itemsize() const;
  int ndim() const;
  // The extent of an axis; elements: the product of the extents (1 for a
  // 0-d array).
  int64_t extent(int axis) const;
  size_t size() const;
  // str(dtype) ("datetime64[ns]", "float64") and the shape ("(3, 4)",
  // "(3,)", "()"), for messages.
  std::string dtype_text() const;
  std::string shape_text() const;

  // The elements in C order, as the dtype holds them, converted:
  // datetime64 (kind 'M') as its int64 counts in its own unit.
  void copy_ticks(int64_t* out) const;
  // Booleans and integers (kinds 'b', 'i', 'u'); TypeError naming the
  // first position whose value lies outside the signed 32-bit range.
  void copy_int32(int32_t* out) const;
  // Booleans, integers and floats of 2, 4 or 8 bytes (kinds 'b', 'i', 'u',
  // 'f'), each exactly: ValueError naming the first position of an integer
  // that no double holds exactly.
  void copy_doubles(double* out) const;
  // The same kinds as NumPy casts them to float64: an integer that no double
  // holds exactly rounded to the nearest.
  void cast_doubles(double* out) const;

  // Calls visit(element, swap, i) for the elements in C order (an array of
  // at most two dimensions), element pointing at element i's bytes, stored
  // in the other byte order than the machine's where swap is true.  The
  // array is read a piece at a time, its layout read afresh before each
  // piece, since other threads run between pieces (Pauses): ValueError if
  // its shape or dtype changed.  Throws error_already_set.
  template <typename Visit>
  void for_each_element(Visit visit) const;

 private:
  template <typename Raw, typename Target, typename Convert>
  void copy_raw(Target* out, Convert convert) const;
  template <typename Target, typename Convert>
  void copy(Target* out, Convert convert) const;
  // "name[3]" (or "name[2, 1]", or "name" for a 0-d array), for messages.
  std::string position(size_t flat_index) const;
  // Checks that the array still has the shape and dtype it had when this
  // holder was made; returns whether its elements are byte-swapped.
  bool check_unchanged() const;

  Owned array_;
  const char* function_;
  const char* name_;
  // The layout the copy expects, read when this holder was made.
  PyObject* descr_;
  int ndim_;
  int64_t shape_[2] = {1, 1};
};

// Elements copied between two looks at the clock for a pause (Pauses): a
// few hundred nanoseconds of copying, so that the array's layout is read
// afresh often enough that nothing else need be.
constexpr size_t INPUT_PIECE = 256;

template <typename Visit>
void InputArray::for_each_element(Visit visit) const {
  if (ndim_ > 2) throw std::logic_error("InputArray: more than two dimensions are not read");
  const size_t n = size();
  const auto columns = static_cast<size_t>(shape_[1]);
  Pauses pauses;
  for (size_t begin = 0; begin < n; begin += INPUT_PIECE) {
    const bool swap = check_unchanged();
    const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
    const Py_ssize_t row_stride = ndim_ == 0 ? 0 : a->strides[0];
    const Py_ssize_t column_stride = ndim_ == 2 ? a->strides[1] : 0;
    const size_t end = begin + INPUT_PIECE < n ? begin + INPUT_PIECE : n;
    size_t row = ndim_ == 2 ? begin / columns : begin;
    size_t column = ndim_ == 2 ? begin % columns : 0;
    for (size_t i = begin; i < end; ++i) {
      visit(a->data + static_cast<Py_ssize_t>(row) * row_stride +
                static_cast<Py_ssize_t>(column) * column_stride,
            swap, i);
      if (ndim_ == 2 && ++column == columns) {
        column = 0;
        ++row;
      } else if (ndim_ != 2) {
        ++row;
      }
    }
    if (!pauses.step()) throw py::error_already_set();
  }
}

// Copies `value` into out[0 .. 3 rows - 1] as NumPy casts it to float64
// (InputArray::cast_doubles): `value` is anything numpy.asarray takes whose
// array has shape (rows, 3), or (3,) when `rows` is SINGLE_VECTOR, and
// numbers that cast safely to float64 (booleans, integers, floats of up to
// 64 bits).  Other shapes raise ValueError, other element types TypeError,
// each naming `entry` and `argument`.  Throws error_already_set.
constexpr Py_ssize_t SINGLE_VECTOR = -1;
void read_vectors(const char* entry, const char* argument, PyObject* value, Py_ssize_t rows,
                  double* out);

}  // namespace tempyx::bindings
