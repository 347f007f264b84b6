/*
 * Reads a Python argument as a NumPy array and copies its elements into native int64, int32 or
 * double storage. The constructor obtains the array and records its layout. The public copy
 * functions go through copy, which picks the raw element type from the dtype's kind and size, and
 * copy_raw, which walks the array with for_each_element. Before each piece of that walk,
 * check_unchanged compares the live layout with the recorded one. copy relies on its callers to
 * have checked the kind, as read_vectors does before cast_doubles. Bad values and changed layouts
 * set a Python error, then throw error_already_set.
 */
#include "tempyx/bindings/numpy_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tempyx::bindings {

namespace {

// The byte at the lowest address of a 16-bit 1 holds the 1 only when the low byte is stored first.
bool host_is_little_endian() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// The Raw stored at p, in byte order `swap` (reversed when true).
template <typename Raw>
Raw load(const char* p, bool swap) {
  // Going through a byte buffer lets p have any alignment, which strided views and packed records
  // do not guarantee; dereferencing p as a Raw would require it.
  unsigned char bytes[sizeof(Raw)];
  std::memcpy(bytes, p, sizeof(Raw));
  if (swap) std::reverse(bytes, bytes + sizeof(Raw));
  Raw value;
  std::memcpy(&value, bytes, sizeof(Raw));
  return value;
}

// An IEEE 754 half-precision number (float16), exactly as a double.
struct Half {
  uint16_t bits;
};

// The bits are a sign, 5 exponent bits and 10 fraction bits. 0x3C00 has exponent 15 and fraction
// 0, so it gives 1024 * 2^-10 = 1.
double value_of(Half h) {
  const int exponent = (h.bits >> 10) & 0x1F;
  const int fraction = h.bits & 0x3FF;
  double magnitude;
  if (exponent == 0) {
    // Zero and subnormals have no implicit leading bit: 0x0001 gives 2^-24.
    magnitude = std::ldexp(fraction, -24);
  } else if (exponent == 31) {
    magnitude = fraction == 0 ? std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
  } else {
    // 1024 restores the implicit leading bit; 25 is the exponent bias 15 plus the 10 fraction
    // bits.
    magnitude = std::ldexp(fraction + 1024, exponent - 25);
  }
  // The sign goes on the double, not on the integer fraction, so that 0x8000 gives -0.0.
  return (h.bits & 0x8000) != 0 ? -magnitude : magnitude;
}

// A new reference to the argument as an array (InputArray).
PyObject* as_array(PyObject* argument) {
  const NumpyApi& api = numpy_api();
  if (PyObject_TypeCheck(argument, api.array_type)) {
    // Both paths must return a reference the caller owns, because array_ releases one in the end.
    Py_INCREF(argument);
    return argument;
  }
  PyObject* converted = nullptr;
  handed_over([&api, argument, &converted] {
    // No dtype and no limits on the dimensions are requested (null, 0, 0), so NumPy settles both
    // and the callers check them afterwards.
    converted = api.from_any(argument, nullptr, 0, 0, NPY_ENSURE_ARRAY, nullptr);
  });
  if (converted == nullptr) throw py::error_already_set();
  return converted;
}

// Borrowed from the array, so it is read afresh at each use instead of being handed on.
PyObject* descr_of(PyObject* array) { return py::detail::array_proxy(array)->descr; }

}  // namespace

void throw_too_many(const char* function, size_t n, size_t bytes_each, const char* what) {
  PyErr_Format(PyExc_MemoryError, "%s: %zu %s (%zu bytes each) do not fit in memory", function, n,
               what, bytes_each);
  // error_already_set picks up the Python error that is pending, so the error must be set before
  // the throw, here and below.
  throw py::error_already_set();
}

InputArray::InputArray(PyObject* argument, const char* function, const char* name)
    : array_(as_array(argument)), function_(function), name_(name) {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  descr_ = a->descr;
  ndim_ = a->nd;
  // Only two extents are recorded, since for_each_element refuses more dimensions; an axis the
  // array lacks keeps the extent 1.
  for (int axis = 0; axis < std::min(ndim_, 2); ++axis) shape_[axis] = a->dimensions[axis];
}

char InputArray::kind() const {
  return py::detail::array_descriptor_proxy(descr_of(array()))->kind;
}

int64_t InputArray::itemsize() const {
  const PyObject* descr = descr_of(array());
  // NumPy 2 changed the descriptor's struct, so elsize has to be read through the layout of the
  // NumPy that is running.
  if (numpy_api().feature_version < 0x12) {
    return reinterpret_cast<const py::detail::PyArrayDescr1_Proxy*>(descr)->elsize;
  }
  return reinterpret_cast<const py::detail::PyArrayDescr2_Proxy*>(descr)->elsize;
}

int InputArray::ndim() const { return py::detail::array_proxy(array())->nd; }

// The axis is not checked against ndim(); callers test the number of dimensions first.
int64_t InputArray::extent(int axis) const {
  return py::detail::array_proxy(array())->dimensions[axis];
}

size_t InputArray::size() const {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  // An extent of 0 makes the product 0, and for_each_element then runs no piece and never divides
  // by a zero column count.
  size_t n = 1;
  for (int i = 0; i < a->nd; ++i) n *= static_cast<size_t>(a->dimensions[i]);
  return n;
}

std::string InputArray::dtype_text() const {
  PyObject* descr = descr_of(array());
  PyObject* text = nullptr;
  handed_over([descr, &text] { text = PyObject_Str(descr); });
  // Keeps the str object alive until the return has copied utf8, which points into it.
  const Owned held(text);
  const char* utf8 = text == nullptr ? nullptr : PyUnicode_AsUTF8(text);
  if (utf8 == nullptr) throw py::error_already_set();
  return utf8;
}

std::string InputArray::shape_text() const {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  std::string text = "(";
  for (int i = 0; i < a->nd; ++i) {
    text += std::to_string(a->dimensions[i]);
    text += a->nd == 1 ? "," : (i + 1 < a->nd ? ", " : "");
  }
  return text + ")";
}

std::string InputArray::position(size_t flat_index) const {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  if (a->nd == 0) return name_;
  std::vector<size_t> index(static_cast<size_t>(a->nd));
  // Peels the C-order index from the last axis, which varies fastest: in shape (3, 4), index 6
  // gives 6 % 4 = 2, then 6 / 4 = 1, so "[1, 2]". No extent is 0 here, because an element exists
  // at the index.
  for (int i = a->nd - 1; i >= 0; --i) {
    const auto extent = static_cast<size_t>(a->dimensions[i]);
    index[static_cast<size_t>(i)] = flat_index % extent;
    flat_index /= extent;
  }
  std::string text = std::string(name_) + "[";
  for (size_t i = 0; i < index.size(); ++i) {
    text += (i == 0 ? "" : ", ") + std::to_string(index[i]);
  }
  return text + "]";
}

bool InputArray::check_unchanged() const {
  // Another thread may change all of it (a.shape = ..., a.dtype = ...,
  // a.resize(refcheck=False)) while a long copy pauses.
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  // Strides and data pointer are not compared, since for_each_element reads them anew for each
  // piece.
  bool same = a->descr == descr_ && a->nd == ndim_;
  for (int axis = 0; same && axis < std::min(ndim_, 2); ++axis) {
    same = a->dimensions[axis] == shape_[axis];
  }
  if (!same) {
    PyErr_Format(PyExc_ValueError, "%s: %s changed its shape or dtype while it was read", function_,
                 name_);
    throw py::error_already_set();
  }
  // Only the explicit opposite order counts as swapped; NumPy's '=' (native) and '|' (not
  // applicable) match neither character.
  const char order = py::detail::array_descriptor_proxy(a->descr)->byteorder;
  return order == (host_is_little_endian() ? '>' : '<');
}

// Copies the elements, each read as a Raw (in its byte order) and
// converted by convert(raw, flat index).
template <typename Raw, typename Target, typename Convert>
void InputArray::copy_raw(Target* out, Convert convert) const {
  // Elements land in out without gaps, whatever the strides. If convert throws, the elements
  // before i have already been written.
  for_each_element([out, &convert](const char* element, bool swap, size_t i) {
    out[i] = convert(load<Raw>(element, swap), i);
  });
}

// The copy for the array's dtype: convert(value, flat index) is called with
// an int64_t (booleans, signed integers, datetime64 counts), a uint64_t
// (unsigned integers) or a double (floats).  The caller has checked the kind.
template <typename Target, typename Convert>
void InputArray::copy(Target* out, Convert convert) const {
  // Wraps convert so that it sees only the three widened types, however many raw types the switch
  // below reads.
  const auto as = [&convert](auto widen) {
    return [&convert, widen](auto raw, size_t i) { return convert(widen(raw), i); };
  };
  const auto signed_value = as([](auto raw) { return static_cast<int64_t>(raw); });
  const auto unsigned_value = as([](auto raw) { return static_cast<uint64_t>(raw); });
  const auto float_value = as([](auto raw) { return static_cast<double>(raw); });
  const int64_t bytes = itemsize();
  switch (kind()) {
    case 'b':
      // A bool is read as a byte and any nonzero byte becomes 1.
      return copy_raw<uint8_t>(out, as([](uint8_t raw) { return int64_t{raw != 0}; }));
    case 'M':
      return copy_raw<int64_t>(out, signed_value);
    case 'i':
      if (bytes == 1) return copy_raw<int8_t>(out, signed_value);
      if (bytes == 2) return copy_raw<int16_t>(out, signed_value);
      if (bytes == 4) return copy_raw<int32_t>(out, signed_value);
      return copy_raw<int64_t>(out, signed_value);
    case 'u':
      if (bytes == 1) return copy_raw<uint8_t>(out, unsigned_value);
      if (bytes == 2) return copy_raw<uint16_t>(out, unsigned_value);
      if (bytes == 4) return copy_raw<uint32_t>(out, unsigned_value);
      return copy_raw<uint64_t>(out, unsigned_value);
    case 'f':
      if (bytes == 2)
        return copy_raw<uint16_t>(out, as([](uint16_t raw) { return value_of({raw}); }));
      if (bytes == 4) return copy_raw<float>(out, float_value);
      // Sizes other than 2 and 4 are read as 8 bytes, so a caller must refuse wider floats first,
      // as read_vectors does with itemsize() <= 8.
      return copy_raw<double>(out, float_value);
    default:
      throw std::logic_error("InputArray::copy: a dtype the caller did not check");
  }
}

void InputArray::copy_ticks(int64_t* out) const {
  // For datetime64 the value is already an int64_t; the cast is there because the lambda is
  // compiled for the other two types as well.
  copy(out, [](auto value, size_t) { return static_cast<int64_t>(value); });
}

void InputArray::copy_int32(int32_t* out) const {
  copy(out, [this](auto value, size_t i) -> int32_t {
    using Value = decltype(value);
    bool fits;
    if constexpr (std::is_same_v<Value, uint64_t>) {
      // Only the upper bound is tested: in a comparison with a uint64_t, INT32_MIN would turn into
      // a huge unsigned number.
      fits = value <= static_cast<uint64_t>(INT32_MAX);
    } else if constexpr (std::is_same_v<Value, int64_t>) {
      fits = value >= INT32_MIN && value <= INT32_MAX;
    } else {
      fits = false;  // floats are refused before
    }
    if (!fits) {
      PyErr_Format(PyExc_TypeError, "%s: %s = %s is outside the signed 32-bit range", function_,
                   position(i).c_str(), std::to_string(value).c_str());
      throw py::error_already_set();
    }
    return static_cast<int32_t>(value);
  });
}

void InputArray::copy_doubles(double* out) const {
  copy(out, [this](auto value, size_t i) -> double {
    using Value = decltype(value);
    const auto converted = static_cast<double>(value);
    if constexpr (!std::is_same_v<Value, double>) {
      // 2^64 and 2^63 as doubles: a converted value that reaches them came
      // from no integer of the type exactly.
      constexpr double END = std::is_same_v<Value, uint64_t> ? 0x1p64 : 0x1p63;
      // The range test must come first, since casting a double at or above END back to Value is
      // undefined; INT64_MAX, for one, rounds up to 2^63. The cast back then finds rounding: 2^53
      // + 1 becomes 2^53 and is refused.
      if (!(converted < END && static_cast<Value>(converted) == value)) {
        PyErr_Format(PyExc_ValueError, "%s: %s = %s is not exactly a float64", function_,
                     position(i).c_str(), std::to_string(value).c_str());
        throw py::error_already_set();
      }
    }
    return converted;
  });
}

void InputArray::cast_doubles(double* out) const {
  // No check for exactness, unlike copy_doubles: 2^53 + 1 is stored as 2^53.
  copy(out, [](auto value, size_t) { return static_cast<double>(value); });
}

void read_vectors(const char* entry, const char* argument, PyObject* value, Py_ssize_t rows,
                  double* out) {
  const InputArray input(value, entry, argument);
  const char kind = input.kind();
  // The element types NumPy casts to float64 safely (numpy.can_cast(dtype,
  // float64, "safe")).
  if (!(kind == 'b' || kind == 'i' || kind == 'u' || (kind == 'f' && input.itemsize() <= 8))) {
    PyErr_Format(PyExc_TypeError,
                 "%s: %s must hold real numbers that cast safely to float64 (booleans, integers "
                 "or floats of up to 64 bits), not %s",
                 entry, argument, input.dtype_text().c_str());
    throw py::error_already_set();
  }
  const bool single = rows == SINGLE_VECTOR;
  // ndim() is tested before extent() so that no missing axis is read. With rows 0, an array of
  // shape (0, 3) fits and nothing is copied.
  const bool fits = single ? input.ndim() == 1 && input.extent(0) == 3
                           : input.ndim() == 2 && input.extent(0) == rows && input.extent(1) == 3;
  if (!fits) {
    const std::string wanted =
        single ? "(3,)" : "(" + std::to_string(rows) + ", 3), one row per instant of the array,";
    PyErr_Format(PyExc_ValueError, "%s: %s must have shape %s not %s", entry, argument,
                 wanted.c_str(), input.shape_text().c_str());
    throw py::error_already_set();
  }
  input.cast_doubles(out);
}

}  // namespace tempyx::bindings
