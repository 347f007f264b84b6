#pragma once

// The NumPy arrays that batch entries take: each argument as NumPy sees it
// (numpy.asarray), its dtype and shape, and its elements copied into native
// storage while the interpreter lock is held, so that the native work that
// follows without the lock reads nothing another thread can write.  Any
// byte order, any strides, read-only arrays and views are read as they are;
// long copies let other threads in every few hundred microseconds, and an
// array that another thread reshapes or retypes meanwhile is refused
// (ValueError), never read past its end.

#include <pybind11/numpy.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"

namespace tempyx::bindings {

// An argument that the entry converts itself (InputArray), taken as it
// comes, whatever its type; rendered in signatures as NumPy's name for
// "anything numpy.asarray takes".
struct ArrayArgument {
  py::handle object;
};

// NumPy's C API: its table of functions (its _ARRAY_API capsule, slots as
// numpy/__multiarray_api.h numbers them), the array type, and the C API's
// feature version, which tells the layout of a dtype (NumPy 2 from 0x12).
// Looked up with NumPy imported first through import_module; unlike
// pybind11's look-up (npy_api::get, which runs NumPy's NumpyVersion in
// Python and takes the lock back in a destructor), it runs no Python code
// of NumPy's, so a thread that the interpreter ends at exit always stops in
// a handed_over place.  Throws error_already_set (ImportError) without
// NumPy.  Called with the lock held.
struct NumpyTable {
  void* const* table;
  PyTypeObject* array_type;
  unsigned feature_version;
};
const NumpyTable& numpy_table();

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
// it is an ndarray (or a subclass), else numpy.asarray(argument), which may
// run Python code (an __array__ method) and so hands the thread over
// (handed_over).  `function` and `name` name the entry and the argument in
// messages: "from_jd: jd2 ...".  Used with the lock held, throughout.
class InputArray {
 public:
  InputArray(PyObject* argument, const char* function, const char* name);

  PyObject* array() const { return array_.get(); }
  const char* function() const { return function_; }
  const char* name() const { return name_; }
  // The dtype: its kind ('M' datetime64, 'b' bool, 'i' and 'u' integers,
  // 'f' floats, 'O' objects, ...) and the bytes of an element.
  char kind() const;
  int64_t itemsize() const;
  int ndim() const;
  // Elements: the product of the dimensions (1 for a 0-d array).
  size_t size() const;
  // str(dtype) ("datetime64[ns]", "float64") and the shape ("(3, 4)"),
  // for messages.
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

 private:
  template <typename Target, typename Convert>
  void copy(Target* out, Convert convert) const;
  template <typename Raw, typename Target, typename Convert>
  void copy_raw(Target* out, Convert convert) const;
  // "name[3]" (or "name[2, 1]", or "name" for a 0-d array), for messages.
  std::string position(size_t flat_index) const;

  Owned array_;
  const char* function_;
  const char* name_;
};

}  // namespace tempyx::bindings

namespace pybind11::detail {

// Takes any object; the entry converts it.
template <>
struct type_caster<tempyx::bindings::ArrayArgument> {
  PYBIND11_TYPE_CASTER(tempyx::bindings::ArrayArgument, const_name("numpy.typing.ArrayLike"));
  bool load(handle source, bool /* convert */) {
    if (!source) return false;
    value.object = source;
    return true;
  }
  static handle cast(const tempyx::bindings::ArrayArgument& source, return_value_policy, handle) {
    return source.object.inc_ref();
  }
};

}  // namespace pybind11::detail
