#include "tempyx/bindings/numpy_api.hpp"

#include <cstdlib>
#include <cstring>

namespace tempyx::bindings {

namespace {

// Slots of NumPy's C API table (numpy/__multiarray_api.h), the same in
// NumPy 1 and 2.
constexpr int API_ARRAY_TYPE = 2;
constexpr int API_DESCR_FROM_TYPE = 45;
constexpr int API_FROM_ANY = 69;
constexpr int API_NEW_FROM_DESCR = 94;
constexpr int API_DESCR_CONVERTER = 174;
constexpr int API_FEATURE_VERSION = 211;
constexpr int API_SET_BASE_OBJECT = 282;

// The major version of the NumPy module, from its __version__ ("2.1.3"),
// or -1 with the Python exception set.
long numpy_major_version(PyObject* numpy) {
  const Owned version(PyObject_GetAttrString(numpy, "__version__"));
  if (version.get() == nullptr) return -1;
  const char* text = PyUnicode_AsUTF8(version.get());
  if (text == nullptr) return -1;
  return std::strtol(text, nullptr, 10);
}

// The table's entry `slot` as a function of type F.
template <typename F>
F entry(void* const* table, int slot) {
  return reinterpret_cast<F>(table[slot]);
}

NumpyApi look_up_numpy_api() {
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
  NumpyApi api{};
  api.array_type = static_cast<PyTypeObject*>(table[API_ARRAY_TYPE]);
  api.feature_version = entry<unsigned (*)()>(table, API_FEATURE_VERSION)();
  api.descr_from_type = entry<decltype(api.descr_from_type)>(table, API_DESCR_FROM_TYPE);
  api.descr_converter = entry<decltype(api.descr_converter)>(table, API_DESCR_CONVERTER);
  api.from_any = entry<decltype(api.from_any)>(table, API_FROM_ANY);
  api.new_from_descr = entry<decltype(api.new_from_descr)>(table, API_NEW_FROM_DESCR);
  api.set_base_object = entry<decltype(api.set_base_object)>(table, API_SET_BASE_OBJECT);
  return api;
}

}  // namespace

const NumpyApi& numpy_api() {
  // Made once; a second thread that looks it up meanwhile (an import lets
  // the lock go) finds the same values.  Read and written with the lock
  // held.
  static NumpyApi api{};
  if (api.array_type == nullptr) api = look_up_numpy_api();
  return api;
}

bool is_ndarray(PyObject* object) {
  PyObject* mro = Py_TYPE(object)->tp_mro;
  if (mro == nullptr) return false;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    const auto* type = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i));
    if (std::strcmp(type->tp_name, "numpy.ndarray") == 0) return true;
  }
  return false;
}

PyObject* new_array(PyObject* descr, std::initializer_list<Py_intptr_t> shape) {
  const NumpyApi& api = numpy_api();
  PyObject* array = api.new_from_descr(api.array_type, descr, static_cast<int>(shape.size()),
                                       const_cast<Py_intptr_t*>(shape.begin()), nullptr, nullptr, 0,
                                       nullptr);  // with no data given, flags 0 is C order
  if (array == nullptr) throw py::error_already_set();
  return array;
}

PyObject* new_doubles(std::initializer_list<Py_intptr_t> shape) {
  PyObject* descr = numpy_api().descr_from_type(NPY_FLOAT64);
  if (descr == nullptr) throw py::error_already_set();
  return new_array(descr, shape);
}

PyObject* new_datetime64_ns(Py_intptr_t count) {
  const NumpyApi& api = numpy_api();
  const Owned name(PyUnicode_FromString("M8[ns]"));
  if (name.get() == nullptr) throw py::error_already_set();
  PyObject* descr = nullptr;
  if (api.descr_converter(name.get(), &descr) == 0 || descr == nullptr) {
    throw py::error_already_set();
  }
  return new_array(descr, {count});
}

}  // namespace tempyx::bindings
