// The Python module tempyx: registration of every function, class, property
// and method, in the fixed order in which scripts see them.  Nothing is
// computed here; arguments and results are converted by pybind11 (ints to
// int32, floats to double, 3 x 3 matrices to fresh column-major float64 NumPy
// arrays, sequences to new lists).

#include <pybind11/eigen.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "tempyx/time/clock.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/storage.hpp"
#include "tempyx/time/text.hpp"
#include "tempyx/time/timedelta.hpp"

namespace py = pybind11;

using tempyx::DateTime;
using tempyx::DateTimeArray;
using tempyx::TimeDelta;

// The import-time interpreter version check runs inside PyInit_tempyx, so the
// module must load under any interpreter for that check to be reached.  The
// CPython functions below, used by pybind11, are absent from the other
// versions' libpython (those of a 3.13 build from 3.12, that of a 3.12 build
// from 3.13); weak references let the loader accept their absence (they are
// never called there, since the check refuses those interpreters first).  Windows
// links each module to one interpreter's DLL and has no such references.
#if !defined(__GNUC__)
#elif PY_VERSION_HEX >= 0x030D0000
#pragma weak PyDict_GetItemStringRef
#pragma weak PyObject_ClearManagedDict
#pragma weak PyObject_VisitManagedDict
#pragma weak PyThreadState_GetUnchecked
#else
#pragma weak _PyThreadState_UncheckedGet
#endif

namespace {

const char* const LINSPACE_DOC = R"(
        Generate n evenly spaced DateTime objects between two specified DateTime points

        :param dt1: The first DateTime
        :param dt2: The second DateTime
        :param n: The number of DateTime objects to generate
        :return: A vector of DateTime objects
        )";

const char* const ARANGE_DOC = R"(
        Generate DateTime objects between two specified DateTime points with a specified step size.

        :param dt1: The first DateTime
        :param dt2: The second DateTime
        :param step: The step size
        :return: A vector of DateTime objects
        )";

using StrOf = std::string (*)(const DateTime&);
using StrOfDelta = std::string (*)(const TimeDelta&);
using Difference = TimeDelta (DateTime::*)(const DateTime&) const;
using Shift = DateTime (DateTime::*)(const TimeDelta&) const;

// pybind11 lets a script make an instance without running __init__
// (DateTime.__new__(DateTime)) and, on the first method call, hands the method a
// fresh, never-constructed allocation; for DateTimeArray that is a vector of
// garbage pointers.  This allocator takes that lazy path's place and refuses.
void* refuse_uninitialised_instance(size_t) {
  throw py::type_error("tempyx instance used before __init__ ran");
}

template <typename T>
void refuse_use_before_init() {
  py::detail::get_type_info(typeid(T))->operator_new = &refuse_uninitialised_instance;
}

// The __init__ of T from Args, as py::init<Args...>() registers it (the same
// rendered signature), except that it refuses an instance that already owns
// a native value.  Python code run while the arguments were converted (an
// __index__, a sequence's __getitem__) can call __init__ on the same instance
// and complete it; a second value would then leak, and pybind11 would look
// for the wrong one when deallocating and abort the interpreter.  The
// instance keeps the value of that inner call.
template <typename T, typename... Args>
void init_once(py::detail::value_and_holder& self, Args... args) {
  if (self.value_ptr() != nullptr) {
    throw py::type_error(py::detail::get_fully_qualified_tp_name(self.type->type) +
                         ".__init__: the instance was initialised while its arguments were "
                         "converted");
  }
  self.value_ptr() = py::detail::initimpl::construct_or_initialize<T>(std::move(args)...);
}

// The batch accessors of DateTimeArray, written straight into a new list
// (one float, or one new 3 x 3 array with its own copy, per element, in
// element order) without an intermediate native sequence.  Their values
// equal the native DateTimeArray accessors of the same names.
//
// The records are read one field per 176 bytes, which the CPU's prefetcher
// does not run ahead of while each float is allocated; the field
// FIELD_PREFETCH records ahead is requested before each float is made.
constexpr int32_t FIELD_PREFETCH = 16;

// A new float object, as PyFloat_FromDouble makes it once Python's small
// list of free floats is used up (as it is after its first 100 floats):
// the object allocator's memory, initialised by PyObject_Init.  Skipping
// that list's look-up shortens the loop that holds the interpreter lock.
// Throws std::bad_alloc (MemoryError) when memory runs out.
PyObject* new_float(double value) {
  void* memory = PyObject_Malloc(sizeof(PyFloatObject));
  if (memory == nullptr) throw std::bad_alloc();
  PyObject* object = PyObject_Init(static_cast<PyObject*>(memory), &PyFloat_Type);
  reinterpret_cast<PyFloatObject*>(object)->ob_fval = value;
  return object;
}

// A list's item storage worth faulting in ahead, outside the lock: 1 MiB
// (131072 items) and more.
constexpr size_t PREFAULT_THRESHOLD = size_t{1} << 20;

template <double DateTime::*Field>
py::typing::List<double> gather_field(const DateTimeArray& array) {
  const int32_t n = array.size();
  py::typing::List<double> values(static_cast<size_t>(n));
  const size_t item_bytes = static_cast<size_t>(n) * sizeof(PyObject*);
  if (item_bytes >= PREFAULT_THRESHOLD) {
    // The list is new and reachable from no other thread; its slots hold
    // nulls, which the garbage collector skips.  Its page faults are taken
    // here rather than while the floats are made under the lock.
    py::gil_scoped_release release;
    tempyx::prefault_for_writing(reinterpret_cast<PyListObject*>(values.ptr())->ob_item,
                                 item_bytes);
  }
  const DateTime* records = array.datetimes.data();
  for (int32_t i = 0; i < n; ++i) {
    if (i + FIELD_PREFETCH < n) __builtin_prefetch(&(records[i + FIELD_PREFETCH].*Field));
    PyList_SET_ITEM(values.ptr(), i, new_float(records[i].*Field));
  }
  return values;
}

// Runs the signal handlers for a native loop that has released the
// interpreter lock, taking the lock for that moment; an exception a handler
// raises (KeyboardInterrupt for Ctrl-C) is thrown on, which ends the loop and
// frees what it built.
void poll_signals() {
  py::gil_scoped_acquire hold;
  if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}

// Whether Python runs signal handlers in this thread: only in the main
// thread does PyErr_CheckSignals run them, so only there can a poll raise.
// A loop in another thread skips its polls and with them the wait for the
// interpreter lock that another thread may hold for a long while (building a
// list).  When threading is not imported or its answer is not an int, the
// answer is yes (poll as always).  Called with the lock held.
bool signals_handled_here() {
  PyObject* threading = PyImport_GetModule(py::str("threading").ptr());
  if (threading == nullptr) {
    PyErr_Clear();
    return true;
  }
  const auto module = py::reinterpret_steal<py::object>(threading);
  try {
    const py::object ident = module.attr("main_thread")().attr("ident");
    if (!PyLong_CheckExact(ident.ptr())) return true;
    const unsigned long main = PyLong_AsUnsignedLong(ident.ptr());
    if (PyErr_Occurred() != nullptr) {
      PyErr_Clear();
      return true;
    }
    return main == PyThread_get_thread_ident();
  } catch (const py::error_already_set&) {
    return true;
  }
}

// The signal poll of a native loop that runs for at least POLL_INTERVAL
// elements: poll_signals where signals are handled, none elsewhere.
tempyx::Poll poll_for(int64_t elements) {
  if (elements < tempyx::POLL_INTERVAL || !signals_handled_here()) return nullptr;
  return &poll_signals;
}

// The sequences, built with the interpreter lock released and
// interruptible.  The bounds are copied while the lock is still held (a
// script may change an instant's fields from another thread); after that
// the build reads nothing that Python can reach.
DateTimeArray linspace_released(const DateTime& dt1, const DateTime& dt2, int32_t n) {
  const DateTime first = dt1;
  const DateTime last = dt2;
  const tempyx::Poll poll = poll_for(n);
  py::gil_scoped_release release;
  return tempyx::datetime_linspace(first, last, n, poll);
}

DateTimeArray arange_released(const DateTime& dt1, const DateTime& dt2, TimeDelta step) {
  const DateTime first = dt1;
  const DateTime last = dt2;
  const tempyx::Poll poll = poll_for(std::numeric_limits<int64_t>::max());
  py::gil_scoped_release release;
  return tempyx::datetime_arange(first, last, step, poll);
}

// New references that are released with this holder unless handed on.
struct NewReferences {
  std::vector<PyObject*> objects;
  NewReferences() = default;
  NewReferences(const NewReferences&) = delete;
  NewReferences& operator=(const NewReferences&) = delete;
  ~NewReferences() {
    for (PyObject* o : objects) Py_DECREF(o);
  }

  // A new list holding the objects, in order; the holder is emptied.  No
  // Python code runs between the list's creation and its last item, so the
  // list is never seen with empty slots.
  PyObject* into_list() {
    PyObject* list = PyList_New(static_cast<Py_ssize_t>(objects.size()));
    if (list == nullptr) throw py::error_already_set();
    for (size_t i = 0; i < objects.size(); ++i) {
      PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), objects[i]);
    }
    objects.clear();
    return list;
  }
};

// Heap copies of up to MATRIX_BLOCK consecutive matrices of a batch in one
// allocation: a header, then the matrices, column-major, 9 doubles each.
// Each array's capsule holds one of them; the block is freed when the last
// is released, so a matrix kept alone keeps at most one block (4.6 KB) alive.
// Blocks are only released with the interpreter lock held (by a capsule's
// destructor or by the batch that built them), so the count needs no atomics.
constexpr size_t MATRIX_BLOCK = 64;
constexpr size_t MATRIX_DOUBLES = 9;

struct MatrixBlock {
  size_t live;  // matrices of the block still held

  double* matrix(size_t k) { return reinterpret_cast<double*>(this + 1) + k * MATRIX_DOUBLES; }

  // A block for count matrices, each held once.  Throws std::bad_alloc.
  static MatrixBlock* allocate(size_t count) {
    void* memory = std::malloc(sizeof(MatrixBlock) + count * MATRIX_DOUBLES * sizeof(double));
    if (memory == nullptr) throw std::bad_alloc();
    return new (memory) MatrixBlock{count};
  }

  // Lets go of `count` of the block's matrices, freeing it after the last.
  static void release(MatrixBlock* block, size_t count) {
    block->live -= count;
    if (block->live == 0) std::free(block);
  }
};
static_assert(sizeof(MatrixBlock) % alignof(double) == 0, "matrices follow the header");

void release_capsule_matrix(PyObject* capsule) {
  MatrixBlock::release(static_cast<MatrixBlock*>(PyCapsule_GetPointer(capsule, nullptr)), 1);
}

// The blocks of one batch, in element order; matrices 0 .. handed_on - 1
// are held by capsules, the holder releases the rest.
struct MatrixCopies {
  std::vector<MatrixBlock*> blocks;
  size_t size = 0;  // matrices in all blocks
  size_t handed_on = 0;
  MatrixCopies() = default;
  MatrixCopies(const MatrixCopies&) = delete;
  MatrixCopies& operator=(const MatrixCopies&) = delete;
  ~MatrixCopies() {
    for (size_t b = 0; b < blocks.size(); ++b) {
      const size_t first = b * MATRIX_BLOCK;
      const size_t count = std::min(MATRIX_BLOCK, size - first);
      const size_t handed = handed_on > first ? std::min(handed_on - first, count) : 0;
      if (handed < count) MatrixBlock::release(blocks[b], count - handed);
    }
  }
};

// One matrix of a block as a new float64 NumPy array, the same array
// pybind11's Eigen conversion of a returned matrix makes: the data owned by
// a capsule set as the array's base (the capsule holds the block), shape
// (3, 3), strides (8, 24) (column-major), writeable, not
// owning its data.  Built directly, without that conversion's temporary empty
// array and shape vectors.  The capsule takes over the block's hold on the
// matrix, also when it throws.  double_type is NumPy's float64 descriptor;
// each array takes a reference.  api is NumPy's C API table.
PyObject* matrix_to_array(const py::detail::npy_api& api, MatrixBlock* block, double* data,
                          PyObject* double_type) {
  PyObject* base = PyCapsule_New(block, nullptr, &release_capsule_matrix);
  if (base == nullptr) {
    MatrixBlock::release(block, 1);
    throw py::error_already_set();
  }
  Py_intptr_t shape[2] = {3, 3};
  Py_intptr_t strides[2] = {sizeof(double), 3 * sizeof(double)};
  Py_INCREF(double_type);
  PyObject* array = api.PyArray_NewFromDescr_(
      api.PyArray_Type_, double_type, 2, shape, strides, data,
      py::detail::npy_api::NPY_ARRAY_F_CONTIGUOUS_ | py::detail::npy_api::NPY_ARRAY_WRITEABLE_,
      nullptr);
  if (array == nullptr) {
    Py_DECREF(base);
    throw py::error_already_set();
  }
  if (api.PyArray_SetBaseObject_(array, base) != 0) {  // steals base, also on failure
    Py_DECREF(array);
    throw py::error_already_set();
  }
  return array;
}

// The matrices are computed into their heap copies with the interpreter lock
// released (the array never changes after construction), then wrapped in
// arrays with it held.  NumPy is imported (by the first matrix of the
// process) before any result object exists, so Python code that runs during
// that import finds nothing half-built.  Both loops look for signals every
// POLL_INTERVAL elements.
// The matrices of records[0 .. count - 1] into out: ITRF -> J2000 several
// instants at a time, the others one by one.
template <Eigen::Matrix3d (DateTime::*Method)() const>
void compute_matrices(const DateTime* records, size_t count, Eigen::Matrix3d* out) {
  // A plain if: comparing member pointers is not a constant expression under
  // every compiler mode (GCC's sanitizers refuse it).
  if (Method == &DateTime::itrf_to_j2000) {
    tempyx::itrf_to_j2000_of(records, count, out);
  } else {
    for (size_t i = 0; i < count; ++i) out[i] = (records[i].*Method)();
  }
}

template <Eigen::Matrix3d (DateTime::*Method)() const>
py::typing::List<Eigen::Matrix3d> gather_matrix(const DateTimeArray& array) {
  const auto n = static_cast<size_t>(array.size());
  if (n == 0) return py::typing::List<Eigen::Matrix3d>(0);  // NumPy stays unimported
  const py::detail::npy_api& api = py::detail::npy_api::get();
  const py::dtype double_type = py::dtype::of<double>();
  MatrixCopies matrices;
  const tempyx::Poll poll = poll_for(static_cast<int64_t>(n));
  {
    py::gil_scoped_release release;
    matrices.blocks.reserve((n + MATRIX_BLOCK - 1) / MATRIX_BLOCK);
    constexpr size_t GROUP = 4;
    Eigen::Matrix3d group[GROUP];
    for (size_t begin = 0; begin < n; begin += GROUP) {
      const size_t count = std::min(GROUP, n - begin);
      compute_matrices<Method>(array.datetimes.data() + begin, count, group);
      for (size_t i = begin; i < begin + count; ++i) {
        const size_t k = i % MATRIX_BLOCK;
        if (k == 0) {
          matrices.blocks.push_back(MatrixBlock::allocate(std::min(MATRIX_BLOCK, n - i)));
          matrices.size = i + matrices.blocks.back()->live;
        }
        Eigen::Map<Eigen::Matrix3d>(matrices.blocks.back()->matrix(k)) = group[i - begin];
        if (poll != nullptr && i % tempyx::POLL_INTERVAL == tempyx::POLL_INTERVAL - 1) poll();
      }
    }
  }
  NewReferences arrays;
  arrays.objects.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    if (i % tempyx::POLL_INTERVAL == tempyx::POLL_INTERVAL - 1 && PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
    MatrixBlock* block = matrices.blocks[i / MATRIX_BLOCK];
    matrices.handed_on = i + 1;
    arrays.objects.push_back(
        matrix_to_array(api, block, block->matrix(i % MATRIX_BLOCK), double_type.ptr()));
  }
  return py::reinterpret_steal<py::typing::List<Eigen::Matrix3d>>(arrays.into_list());
}

// A copy of text, from malloc (pybind11 frees signatures and docstrings with
// std::free), with every "tempyx::" removed.
char* without_namespace(const char* text) {
  std::string s(text);
  static const std::string qualifier = "tempyx::";
  for (size_t at = s.find(qualifier); at != std::string::npos; at = s.find(qualifier, at)) {
    s.erase(at, qualifier.size());
  }
  char* copy = static_cast<char*>(std::malloc(s.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

// pybind11 renders a class that is not registered yet by its C++ name, so the
// signatures of the entries registered before DateTime, TimeDelta and
// DateTimeArray would read "tempyx::DateTime".  Scripts know these classes by
// their bare names; this rewrites the signatures (used in TypeError messages)
// and the docstring of one pybind11 function to say "DateTime".
void render_bare_class_names(py::handle callable) {
  py::handle function = py::detail::get_function(callable);
  if (!function || !PyCFunction_Check(function.ptr())) return;
  py::handle self = PyCFunction_GET_SELF(function.ptr());
  if (!self || !py::isinstance<py::capsule>(self)) return;
  auto capsule = py::reinterpret_borrow<py::capsule>(self);
  if (!py::detail::is_function_record_capsule(capsule)) return;
  for (auto* record = capsule.get_pointer<py::detail::function_record>(); record != nullptr;
       record = record->next) {
    char* signature = without_namespace(record->signature);
    std::free(record->signature);
    record->signature = signature;
  }
  auto* method = reinterpret_cast<PyCFunctionObject*>(function.ptr())->m_ml;
  if (method->ml_doc != nullptr) {
    char* doc = without_namespace(method->ml_doc);
    std::free(const_cast<char*>(method->ml_doc));
    method->ml_doc = doc;
  }
}

}  // namespace

PYBIND11_MODULE(tempyx, m) {
  using namespace tempyx;

  m.def("linspace", &linspace_released, LINSPACE_DOC);
  m.def("arange", &arange_released, ARANGE_DOC);
  m.def("jd_to_datetime", &jd_to_datetime, "Convert a Julian Date to a DateTime object.");
  m.def("now", &now, "Get the current DateTime.");
  m.def("years", &years);
  m.def("months", &months);
  m.def("days", &days);
  m.def("hours", &hours);
  m.def("minutes", &minutes);
  m.def("seconds", &seconds);
  m.def("nanoseconds", &nanoseconds);

  py::class_<DateTime>(m, "DateTime")
      .def("__init__",
           &init_once<DateTime, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>,
           py::detail::is_new_style_constructor(), py::arg("year"), py::arg("month"),
           py::arg("day"), py::arg("hour") = 0, py::arg("minute") = 0, py::arg("second") = 0,
           py::arg("nanosecond") = 0)
      .def_readwrite("year", &DateTime::year)
      .def_readwrite("month", &DateTime::month)
      .def_readwrite("day", &DateTime::day)
      .def_readwrite("hour", &DateTime::hour)
      .def_readwrite("minute", &DateTime::minute)
      .def_readwrite("second", &DateTime::second)
      .def_readwrite("nanosecond", &DateTime::nanosecond)
      .def_readwrite("px", &DateTime::px)
      .def_readwrite("py", &DateTime::py)
      .def_readwrite("gmst", &DateTime::gmst)
      .def_readwrite("gast", &DateTime::gast)
      .def("__repr__", static_cast<StrOf>(&to_repr))
      .def("__str__", static_cast<StrOf>(&to_string))
      .def("__sub__", static_cast<Difference>(&DateTime::operator-))
      .def("__add__", static_cast<Shift>(&DateTime::operator+))
      .def("__sub__", static_cast<Shift>(&DateTime::operator-))
      .def_readwrite("jd_utc", &DateTime::jd_utc)
      .def_readwrite("jd_ut1", &DateTime::jd_ut1)
      .def_readwrite("jd_tai", &DateTime::jd_tai)
      .def_readwrite("jd_tt", &DateTime::jd_tt)
      .def_readwrite("mjd_utc", &DateTime::mjd_utc)
      .def_readwrite("mjd_ut1", &DateTime::mjd_ut1)
      .def_readwrite("mjd_tai", &DateTime::mjd_tai)
      .def_readwrite("mjd_tt", &DateTime::mjd_tt)
      .def("gtod_to_itrf", &DateTime::gtod_to_itrf)
      .def("teme_to_gtod", &DateTime::teme_to_gtod)
      .def("tod_to_teme", &DateTime::tod_to_teme)
      .def("mod_to_tod", &DateTime::mod_to_tod)
      .def("j2000_to_mod", &DateTime::j2000_to_mod)
      .def("itrf_to_j2000", &DateTime::itrf_to_j2000);

  py::class_<TimeDelta>(m, "TimeDelta")
      .def("__init__",
           &init_once<TimeDelta, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t>,
           py::detail::is_new_style_constructor(), py::arg("years") = 0, py::arg("months") = 0,
           py::arg("days") = 0, py::arg("hours") = 0, py::arg("minutes") = 0,
           py::arg("seconds") = 0, py::arg("nanoseconds") = 0)
      .def_readwrite("years", &TimeDelta::years)
      .def_readwrite("months", &TimeDelta::months)
      .def_readwrite("days", &TimeDelta::days)
      .def_readwrite("hours", &TimeDelta::hours)
      .def_readwrite("minutes", &TimeDelta::minutes)
      .def_readwrite("seconds", &TimeDelta::seconds)
      .def_readwrite("nanoseconds", &TimeDelta::nanoseconds)
      .def("total_seconds", &total_seconds)
      .def("__repr__", static_cast<StrOfDelta>(&to_repr))
      .def("__str__", static_cast<StrOfDelta>(&to_string));

  py::class_<DateTimeArray>(m, "DateTimeArray")
      .def("__init__", &init_once<DateTimeArray, std::vector<DateTime>>,
           py::detail::is_new_style_constructor())
      .def("__getitem__", &DateTimeArray::operator[])
      .def("__len__", &DateTimeArray::size)
      .def("jd_utc", &gather_field<&DateTime::jd_utc>)
      .def("jd_ut1", &gather_field<&DateTime::jd_ut1>)
      .def("jd_tai", &gather_field<&DateTime::jd_tai>)
      .def("jd_tt", &gather_field<&DateTime::jd_tt>)
      .def("mjd_utc", &gather_field<&DateTime::mjd_utc>)
      .def("mjd_ut1", &gather_field<&DateTime::mjd_ut1>)
      .def("mjd_tai", &gather_field<&DateTime::mjd_tai>)
      .def("mjd_tt", &gather_field<&DateTime::mjd_tt>)
      .def("gast", &gather_field<&DateTime::gast>)
      .def("gmst", &gather_field<&DateTime::gmst>)
      .def("py", &gather_field<&DateTime::py>)
      .def("px", &gather_field<&DateTime::px>)
      .def("tai_minus_utc", &gather_field<&DateTime::tai_minus_utc>)
      .def("ut1_minus_utc", &gather_field<&DateTime::ut1_minus_utc>)
      .def("itrf_to_j2000", &gather_matrix<&DateTime::itrf_to_j2000>)
      .def("gtod_to_itrf", &gather_matrix<&DateTime::gtod_to_itrf>)
      .def("teme_to_gtod", &gather_matrix<&DateTime::teme_to_gtod>)
      .def("tod_to_teme", &gather_matrix<&DateTime::tod_to_teme>)
      .def("mod_to_tod", &gather_matrix<&DateTime::mod_to_tod>)
      .def("j2000_to_mod", &gather_matrix<&DateTime::j2000_to_mod>);

  for (const char* name : {"linspace", "arange", "jd_to_datetime", "now", "years", "months", "days",
                           "hours", "minutes", "seconds", "nanoseconds"}) {
    render_bare_class_names(m.attr(name));
  }
  const py::object date_time = m.attr("DateTime");
  render_bare_class_names(date_time.attr("__sub__"));
  render_bare_class_names(date_time.attr("__add__"));

  refuse_use_before_init<DateTime>();
  refuse_use_before_init<TimeDelta>();
  refuse_use_before_init<DateTimeArray>();
}
