#include "tempyx/bindings/numpy_input.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace tempyx::bindings {

namespace {

// Elements copied between two looks at the clock for a pause (Pauses): a
// few hundred nanoseconds of copying, so that the array's layout is read
// afresh often enough that nothing else need be.
constexpr size_t PIECE = 256;

// What a NumPy array is, as read under the lock: another thread may change
// all of it (a.shape = ..., a.dtype = ..., a.resize(refcheck=False)) while
// a long copy pauses.
struct Layout {
  char* data;
  int ndim;
  std::vector<Py_ssize_t> shape;
  std::vector<Py_ssize_t> strides;
  PyObject* descr;
};

Layout layout_of(PyObject* array) {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array);
  Layout layout{a->data, a->nd, {}, {}, a->descr};
  layout.shape.assign(a->dimensions, a->dimensions + a->nd);
  layout.strides.assign(a->strides, a->strides + a->nd);
  return layout;
}

bool host_is_little_endian() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Whether the dtype's elements are stored in the other byte order than
// the host's.
bool swapped(PyObject* descr) {
  const char order = py::detail::array_descriptor_proxy(descr)->byteorder;
  return order == (host_is_little_endian() ? '>' : '<');
}

// The Raw stored at p, in byte order `swap` (reversed when true).
template <typename Raw>
Raw load(const char* p, bool swap) {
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

double value_of(Half h) {
  const int exponent = (h.bits >> 10) & 0x1F;
  const int fraction = h.bits & 0x3FF;
  double magnitude;
  if (exponent == 0) {
    magnitude = std::ldexp(fraction, -24);
  } else if (exponent == 31) {
    magnitude = fraction == 0 ? std::numeric_limits<double>::infinity()
                              : std::numeric_limits<double>::quiet_NaN();
  } else {
    magnitude = std::ldexp(fraction + 1024, exponent - 25);
  }
  return (h.bits & 0x8000) != 0 ? -magnitude : magnitude;
}

}  // namespace

void throw_too_many(const char* function, size_t n, size_t bytes_each, const char* what) {
  PyErr_Format(PyExc_MemoryError, "%s: %zu %s (%zu bytes each) do not fit in memory", function, n,
               what, bytes_each);
  throw py::error_already_set();
}

namespace {

// The major version of the NumPy module, from its __version__ ("2.1.3"),
// or -1 with the Python exception set.
long numpy_major_version(PyObject* numpy) {
  const Owned version(PyObject_GetAttrString(numpy, "__version__"));
  if (version.get() == nullptr) return -1;
  const char* text = PyUnicode_AsUTF8(version.get());
  if (text == nullptr) return -1;
  return std::strtol(text, nullptr, 10);
}

// Slots of NumPy's C API table (numpy/__multiarray_api.h), the same in
// NumPy 1 and 2.
constexpr int API_ARRAY_TYPE = 2;
constexpr int API_FEATURE_VERSION = 211;

NumpyTable look_up_numpy_table() {
  const Owned numpy(import_module("numpy"));
  if (numpy.get() == nullptr) throw py::error_already_set();
  const long major = numpy_major_version(numpy.get());
  if (major < 0) throw py::error_already_set();
  const Owned multiarray(
      import_module(major >= 2 ? "numpy._core.multiarray" : "numpy.core.multiarray"));
  if (multiarray.get() == nullptr) throw py::error_already_set();
  const Owned capsule(PyObject_GetAttrString(multiarray.get(), "_ARRAY_API"));
  if (capsule.get() == nullptr) throw py::error_already_set();
  void** table = static_cast<void**>(PyCapsule_GetPointer(capsule.get(), nullptr));
  if (table == nullptr) throw py::error_already_set();
  using FeatureVersion = unsigned (*)();
  return {table, static_cast<PyTypeObject*>(table[API_ARRAY_TYPE]),
          reinterpret_cast<FeatureVersion>(table[API_FEATURE_VERSION])()};
}

}  // namespace

const NumpyTable& numpy_table() {
  // Made once; a second thread that looks it up meanwhile (an import lets
  // the lock go) finds the same values.
  static NumpyTable api{nullptr, nullptr, 0};
  if (api.table == nullptr) api = look_up_numpy_table();
  return api;
}

namespace {

// A new reference to the argument as an array (InputArray).
PyObject* as_array(PyObject* argument, const char* function, const char* name) {
  const NumpyTable& api = numpy_table();
  if (PyObject_TypeCheck(argument, api.array_type)) {
    Py_INCREF(argument);
    return argument;
  }
  PyObject* converted = nullptr;
  handed_over([argument, &converted] {
    PyObject* numpy = PyImport_ImportModule("numpy");
    if (numpy == nullptr) return;
    PyObject* asarray = PyObject_GetAttrString(numpy, "asarray");
    Py_DECREF(numpy);
    if (asarray == nullptr) return;
    converted = PyObject_CallOneArg(asarray, argument);
    Py_DECREF(asarray);
  });
  if (converted == nullptr) throw py::error_already_set();
  if (!PyObject_TypeCheck(converted, api.array_type)) {
    Py_DECREF(converted);
    PyErr_Format(PyExc_TypeError, "%s: numpy.asarray(%s) is not an array", function, name);
    throw py::error_already_set();
  }
  return converted;
}

}  // namespace

InputArray::InputArray(PyObject* argument, const char* function, const char* name)
    : array_(as_array(argument, function, name)), function_(function), name_(name) {}

char InputArray::kind() const {
  return py::detail::array_descriptor_proxy(py::detail::array_proxy(array())->descr)->kind;
}

int64_t InputArray::itemsize() const {
  const PyObject* descr = py::detail::array_proxy(array())->descr;
  if (numpy_table().feature_version < 0x12) {
    return reinterpret_cast<const py::detail::PyArrayDescr1_Proxy*>(descr)->elsize;
  }
  return reinterpret_cast<const py::detail::PyArrayDescr2_Proxy*>(descr)->elsize;
}

int InputArray::ndim() const { return py::detail::array_proxy(array())->nd; }

size_t InputArray::size() const {
  const py::detail::PyArray_Proxy* a = py::detail::array_proxy(array());
  size_t n = 1;
  for (int i = 0; i < a->nd; ++i) n *= static_cast<size_t>(a->dimensions[i]);
  return n;
}

std::string InputArray::dtype_text() const {
  PyObject* descr = py::detail::array_proxy(array())->descr;
  PyObject* text = nullptr;
  handed_over([descr, &text] { text = PyObject_Str(descr); });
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

// Copies the elements, each read as a Raw (in its byte order) and
// converted by convert(raw, flat index), a piece at a time; between pieces
// other threads may run (Pauses), and the layout is read afresh before each.
template <typename Raw, typename Target, typename Convert>
void InputArray::copy_raw(Target* out, Convert convert) const {
  const Layout first = layout_of(array());
  const size_t n = size();
  Pauses pauses;
  for (size_t begin = 0; begin < n; begin += PIECE) {
    const Layout now = layout_of(array());
    if (now.ndim != first.ndim || now.shape != first.shape || now.descr != first.descr) {
      PyErr_Format(PyExc_ValueError, "%s: %s changed its shape or dtype while it was read",
                   function_, name_);
      throw py::error_already_set();
    }
    const bool swap = swapped(now.descr);
    const size_t end = std::min(n, begin + PIECE);
    if (now.ndim <= 1) {
      const Py_ssize_t stride = now.ndim == 0 ? 0 : now.strides[0];
      for (size_t i = begin; i < end; ++i) {
        out[i] = convert(load<Raw>(now.data + static_cast<Py_ssize_t>(i) * stride, swap), i);
      }
    } else {
      for (size_t i = begin; i < end; ++i) {
        size_t rest = i;
        Py_ssize_t offset = 0;
        for (int axis = now.ndim - 1; axis >= 0; --axis) {
          const auto extent = static_cast<size_t>(now.shape[static_cast<size_t>(axis)]);
          offset += static_cast<Py_ssize_t>(rest % extent) * now.strides[static_cast<size_t>(axis)];
          rest /= extent;
        }
        out[i] = convert(load<Raw>(now.data + offset, swap), i);
      }
    }
    if (!pauses.step()) throw py::error_already_set();
  }
}

// The copy for the array's dtype: convert(value, flat index) is called with
// an int64_t (booleans, signed integers, datetime64 counts), a uint64_t
// (unsigned integers) or a double (floats).  The caller has checked the kind.
template <typename Target, typename Convert>
void InputArray::copy(Target* out, Convert convert) const {
  const auto as = [&convert](auto widen) {
    return [&convert, widen](auto raw, size_t i) { return convert(widen(raw), i); };
  };
  const auto signed_value = as([](auto raw) { return static_cast<int64_t>(raw); });
  const auto unsigned_value = as([](auto raw) { return static_cast<uint64_t>(raw); });
  const auto float_value = as([](auto raw) { return static_cast<double>(raw); });
  const int64_t bytes = itemsize();
  switch (kind()) {
    case 'b':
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
      return copy_raw<double>(out, float_value);
    default:
      throw std::logic_error("InputArray::copy: a dtype the caller did not check");
  }
}

void InputArray::copy_ticks(int64_t* out) const {
  copy(out, [](auto value, size_t) { return static_cast<int64_t>(value); });
}

void InputArray::copy_int32(int32_t* out) const {
  copy(out, [this](auto value, size_t i) -> int32_t {
    using Value = decltype(value);
    bool fits;
    if constexpr (std::is_same_v<Value, uint64_t>) {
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
      if (!(converted < END && static_cast<Value>(converted) == value)) {
        PyErr_Format(PyExc_ValueError, "%s: %s = %s is not exactly a float64", function_,
                     position(i).c_str(), std::to_string(value).c_str());
        throw py::error_already_set();
      }
    }
    return converted;
  });
}

}  // namespace tempyx::bindings
