// DateTimeArray built from NumPy arrays: from_datetime64, from_jd and
// from_fields.  Each reads its arguments under the interpreter lock
// (numpy_input.hpp), copying their elements into native storage, then
// builds the instants natively without the lock (time/builders.hpp), with
// Ctrl-C polled on the main thread.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/numpy_input.hpp"
#include "tempyx/bindings/python.hpp"
#include "tempyx/bindings/registration.hpp"
#include "tempyx/time/builders.hpp"
#include "tempyx/time/datetime_array.hpp"

namespace tempyx::bindings {

namespace {

const char* const FROM_DATETIME64_DOC = R"(Instants from NumPy datetime64 values, exactly.

values: anything that numpy.asarray makes a one-dimensional datetime64
array of (a pandas Series or DatetimeIndex without a time zone among
them), in any unit from years to nanoseconds, any byte order and any
strides.  datetime64 counts no leap seconds and carries no time zone, so
each value is read as the UTC label it names, to the nanosecond, in
integers.  An exact grid of instants:
DateTimeArray.from_datetime64(numpy.arange(start, stop, step)).

ValueError names the first NaT, and the first value whose year lies
outside the signed 32-bit range.  TypeError refuses another dtype (for a
time-zone-aware pandas series, it says how to convert it to UTC), a
datetime64 without a unit, and units finer than nanoseconds.)";

// The 40 microseconds are the spacing of doubles: Julian dates near the present, about 2460000,
// lie between 2^21 and 2^22, where neighbouring doubles are 2^-31 day apart, and 86400 s times
// 2^-31 is 40.2 microseconds.
const char* const FROM_JD_DOC = R"(Instants from UTC Julian dates in two parts, jd1 + jd2, days.

jd1 and jd2 are scalars or one-dimensional arrays of bools, integers or
floats, broadcast together.  Each instant is the exact sum jd1 + jd2
rounded to the nearest nanosecond (exactly half a nanosecond to the even
count), with fields in the proleptic Gregorian calendar that DateTime
reads: unlike jd_to_datetime, a date before 1582-10-15 comes back as the
same fields.  Two parts (a day and its fraction) resolve every
nanosecond; one float64 near the present resolves about 40 microseconds.

ValueError names the first element that is not finite or lies outside
the signed 32-bit years, and shapes that do not broadcast.)";

const char* const FROM_FIELDS_DOC = R"(Instants from UTC calendar fields.

Element i is DateTime(year[i], month[i], day[i], hour[i], minute[i],
second[i], nanosecond[i]), carries included.  Each field is an integer
scalar or a one-dimensional array of bools or integers of any size; they
broadcast together.  As DateTime(...) does, a float raises TypeError, and
so does a value outside the signed 32-bit range (naming its position); a
carry out of that range raises OverflowError naming the element.)";

// This is 2^31 - 1, and check_count compares with <=, so exactly 2147483647 instants pass and
// 2147483648 are refused. A count that passed also fits the int64_t that built casts it to.
constexpr size_t MOST_INSTANTS = 2147483647;

// Refuses more instants than a DateTimeArray holds, before anything is
// copied.
void check_count(const char* function, size_t count) {
  if (count <= MOST_INSTANTS) return;
  PyErr_Format(PyExc_ValueError, "%s: %zu instants are more than a DateTimeArray holds (%zu)",
               function, count, MOST_INSTANTS);
  throw py::error_already_set();
}

[[noreturn]] void fail_with(PyObject* type, const std::string& text) {
  PyErr_SetString(type, text.c_str());
  throw py::error_already_set();
}

// The builders, run without the lock and polled for Ctrl-C on the main
// thread.
template <typename Build>
DateTimeArray built(size_t count, Build build) {
  // Made while the lock is still held, and kept as a local so that it outlives the build that uses
  // the poll taken from it.
  SignalPolls polls(static_cast<int64_t>(count));
  const Poll poll = polls.poll();
  // without_lock hands back the finished DateTimeArray, so build, captured by reference, is done
  // before this frame goes. build must touch native memory only, which is why the callers copy
  // their Python inputs first.
  return without_lock([&build, poll] { return build(poll); });
}

// str(getattr(getattr(argument, "dtype"), "tz")) when the argument's dtype
// has a time zone (pandas' DatetimeTZDtype), else "".  Attribute reads may
// run Python code: handed over.  An error other than a missing attribute
// (a KeyboardInterrupt among them) is raised.
std::string time_zone_of(PyObject* argument) {
  std::string zone;
  handed_over([argument, &zone] {
    // Each step runs only if the one before gave an object, so after a failure no further lookup
    // is made with an error pending, and the first error is the one examined below. A tz of None
    // gives no text and leaves zone empty.
    PyObject* dtype = PyObject_GetAttrString(argument, "dtype");
    PyObject* tz = dtype == nullptr ? nullptr : PyObject_GetAttrString(dtype, "tz");
    PyObject* text = tz == nullptr || tz == Py_None ? nullptr : PyObject_Str(tz);
    const char* utf8 = text == nullptr ? nullptr : PyUnicode_AsUTF8(text);
    if (utf8 != nullptr) zone = utf8;
    Py_XDECREF(text);
    Py_XDECREF(tz);
    Py_XDECREF(dtype);
    // An argument without dtype or tz, such as a plain list, is an ordinary case, so its
    // AttributeError becomes an empty zone. Other errors stay pending and are thrown once
    // handed_over has returned.
    if (PyErr_Occurred() != nullptr && PyErr_ExceptionMatches(PyExc_AttributeError) != 0) {
      PyErr_Clear();
    }
  });
  if (PyErr_Occurred() != nullptr) throw py::error_already_set();
  return zone;
}

// Picks the message for values whose dtype is not datetime64. The time zone is looked up on the
// caller's own argument, since the converted array shows only NumPy's object dtype, and only for
// kind 'O', so an array of floats causes no attribute reads.
[[noreturn]] void refuse_dtype_of_values(PyObject* argument, const InputArray& values) {
  const std::string dtype = values.dtype_text();
  if (values.kind() == 'O' && !time_zone_of(argument).empty()) {
    fail_with(PyExc_TypeError,
              "from_datetime64: values have a time-zone-aware dtype, which NumPy gives as objects; "
              "convert them to UTC datetime64 first: series.dt.tz_convert(\"UTC\")"
              ".dt.tz_localize(None) (an index: index.tz_convert(\"UTC\").tz_localize(None)), or "
              "series.to_numpy(dtype=\"datetime64[ns]\")");
  }
  fail_with(PyExc_TypeError, "from_datetime64: values have dtype " + dtype + ", not datetime64");
}

// The unit of the values' datetime64 dtype, from numpy.datetime_data.
TickUnit tick_unit_of(const InputArray& values) {
  PyObject* descr = py::detail::array_proxy(values.array())->descr;
  PyObject* data = nullptr;
  // Importing and calling NumPy may run Python code, hence the hand-over. Whichever of the three
  // steps fails, data stays null with that error pending, so the single test after it covers them
  // all.
  handed_over([descr, &data] {
    PyObject* numpy = PyImport_ImportModule("numpy");
    PyObject* datetime_data =
        numpy == nullptr ? nullptr : PyObject_GetAttrString(numpy, "datetime_data");
    if (datetime_data != nullptr) data = PyObject_CallOneArg(datetime_data, descr);
    Py_XDECREF(datetime_data);
    Py_XDECREF(numpy);
  });
  if (data == nullptr) throw py::error_already_set();
  const Owned held(data);
  const auto unit_and_count = py::reinterpret_borrow<py::tuple>(data);
  const std::string unit = py::str(unit_and_count[0]);
  // A tick may span several base units: datetime64[25s] gives ("s", 25), so a stored value of 4
  // there means 100 seconds after the epoch.
  const auto multiple = unit_and_count[1].cast<int64_t>();
  struct Name {
    const char* name;
    TickBase base;
  };
  // Spelled as numpy.datetime_data returns them, and case matters: "M" is months and "m" is
  // minutes. The loop below wants an exact match, so the order of the rows is free.
  static const Name NAMES[] = {
      {"Y", TickBase::year},        {"M", TickBase::month},        {"W", TickBase::week},
      {"D", TickBase::day},         {"h", TickBase::hour},         {"m", TickBase::minute},
      {"s", TickBase::second},      {"ms", TickBase::millisecond}, {"us", TickBase::microsecond},
      {"ns", TickBase::nanosecond},
  };
  for (const Name& n : NAMES) {
    if (unit == n.name) return {n.base, multiple};
  }
  const std::string dtype = values.dtype_text();
  if (unit == "generic") {
    fail_with(PyExc_TypeError, "from_datetime64: values have dtype " + dtype +
                                   ", without a unit: no value of it names an instant");
  }
  // What remains after the table and "generic" are NumPy's units below the nanosecond (ps, fs,
  // as), so the message can speak of a finer unit without testing for one.
  fail_with(PyExc_TypeError,
            "from_datetime64: values have dtype " + dtype +
                ", finer than the nanoseconds an instant holds; convert them first, for example "
                "with values.astype(\"datetime64[ns]\") (which rounds down)");
}

DateTimeArray from_datetime64(ArrayLike values) {
  constexpr const char* FUNCTION = "from_datetime64";
  const InputArray input(values.object.ptr(), FUNCTION, "values");
  if (input.kind() != 'M') refuse_dtype_of_values(values.object.ptr(), input);
  if (input.ndim() != 1) {
    fail_with(PyExc_ValueError, "from_datetime64: values must be one-dimensional, not of shape " +
                                    input.shape_text());
  }
  const TickUnit unit = tick_unit_of(input);
  const size_t count = input.size();
  check_count(FUNCTION, count);
  // Owned by this frame, which stays until built returns; the lambda below holds only the bare
  // pointer. Once copy_ticks is done the build no longer reads the NumPy array, so a script that
  // changes it meanwhile has no effect on the result.
  const std::unique_ptr<int64_t[]> ticks = native_storage<int64_t>(count, FUNCTION, "values");
  input.copy_ticks(ticks.get());
  const int64_t* counts = ticks.get();
  return built(count, [counts, count, unit](Poll poll) {
    return instants_of_ticks(counts, count, unit, poll, FUNCTION);
  });
}

// Refuses an input of more than one dimension.
void check_scalar_or_one_dimensional(const InputArray& input) {
  // A scalar has no dimensions and one element, so it passes here and broadcast_count treats it
  // like an array of length 1.
  if (input.ndim() <= 1) return;
  fail_with(PyExc_ValueError, std::string(input.function()) + ": " + input.name() +
                                  " must be a scalar or one-dimensional, not of shape " +
                                  input.shape_text());
}

// The number of instants of inputs broadcast together (each a scalar or
// one-dimensional): their common length, where those of length 1 (scalars
// too) stretch to it.
size_t broadcast_count(std::initializer_list<const InputArray*> inputs) {
  const InputArray* longest = nullptr;
  for (const InputArray* input : inputs) {
    // A length of 1 does not decide the result: 1, 5, 1, 5 gives 5, and all ones give 1 at the
    // end. Length 0 does count, so 0 with 1 gives no instants, while 0 with 5 is refused.
    if (input->size() == 1) continue;
    if (longest == nullptr) {
      longest = input;
    } else if (input->size() != longest->size()) {
      fail_with(PyExc_ValueError, std::string(input->function()) + ": shapes " +
                                      longest->shape_text() + " of " + longest->name() + " and " +
                                      input->shape_text() + " of " + input->name() +
                                      " do not broadcast together");
    }
  }
  return longest == nullptr ? 1 : longest->size();
}

// An input's elements in native storage, as a column of a batch builder
// (a single element repeated for every instant).
template <typename T>
struct CopiedColumn {
  std::unique_ptr<T[]> values;
  Column<T> column() const { return {values.get(), stride}; }
  // Step between the elements that successive instants read: 0 keeps instant i on values[0], 1
  // moves it to values[i]. It must stay declared after values, because from_jd and from_fields
  // fill the struct by position.
  size_t stride;
};

DateTimeArray from_jd(ArrayLike jd1, ArrayLike jd2) {
  constexpr const char* FUNCTION = "from_jd";
  const InputArray first(jd1.object.ptr(), FUNCTION, "jd1");
  const InputArray second(jd2.object.ptr(), FUNCTION, "jd2");
  for (const InputArray* input : {&first, &second}) {
    const char kind = input->kind();
    // Kind 'f' also covers NumPy's long double, wider than 8 bytes on some platforms. Narrowing it
    // to double could drop digits without notice, so it is refused; float16 and float32 fit a
    // double exactly and pass.
    if (kind == 'f' && input->itemsize() > 8) {
      fail_with(PyExc_TypeError,
                std::string(FUNCTION) + ": " + input->name() + " has dtype " + input->dtype_text() +
                    ", which holds more than a float64: pass it as two float64 parts");
    }
    if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f') {
      fail_with(PyExc_TypeError, std::string(FUNCTION) + ": " + input->name() + " has dtype " +
                                     input->dtype_text() + "; Julian dates are real numbers");
    }
    check_scalar_or_one_dimensional(*input);
  }
  const size_t count = broadcast_count({&first, &second});
  check_count(FUNCTION, count);
  // All storage first, so that a request memory cannot meet fails before
  // anything is copied.
  CopiedColumn<double> parts[2];
  const InputArray* inputs[2] = {&first, &second};
  for (int k = 0; k < 2; ++k) {
    const size_t n = inputs[k]->size();
    // Storage is sized by the input's own n elements, not by count: a scalar jd2 beside a million
    // jd1 values takes one double and stride 0.
    parts[k] = {native_storage<double>(n, FUNCTION, "Julian dates"), n == 1 ? 0u : 1u};
  }
  for (int k = 0; k < 2; ++k) inputs[k]->copy_doubles(parts[k].values.get());
  const Column<double> a = parts[0].column();
  const Column<double> b = parts[1].column();
  return built(count, [a, b, count](Poll poll) {
    return instants_of_julian_dates(a, b, count, poll, FUNCTION);
  });
}

DateTimeArray from_fields(ArrayLike year, ArrayLike month, ArrayLike day, ArrayLike hour,
                          ArrayLike minute, ArrayLike second, ArrayLike nanosecond) {
  constexpr const char* FUNCTION = "from_fields";
  // One index runs through inputs, fields and columns, so the order from year to nanosecond must
  // agree in all three.
  const InputArray inputs[7] = {
      {year.object.ptr(), FUNCTION, "year"},
      {month.object.ptr(), FUNCTION, "month"},
      {day.object.ptr(), FUNCTION, "day"},
      {hour.object.ptr(), FUNCTION, "hour"},
      {minute.object.ptr(), FUNCTION, "minute"},
      {second.object.ptr(), FUNCTION, "second"},
      {nanosecond.object.ptr(), FUNCTION, "nanosecond"},
  };
  for (const InputArray& input : inputs) {
    const char kind = input.kind();
    // An empty array holds no float (numpy.asarray([]) is float64).
    const bool empty_floats = kind == 'f' && input.size() == 0;
    // Lets an empty float array through although floats are refused otherwise. With the other
    // fields scalar or empty it makes count 0; beside a field of length 5, broadcast_count still
    // refuses it.
    if (kind != 'b' && kind != 'i' && kind != 'u' && !empty_floats) {
      fail_with(PyExc_TypeError, std::string(FUNCTION) + ": " + input.name() + " has dtype " +
                                     input.dtype_text() + "; calendar fields are integers");
    }
    check_scalar_or_one_dimensional(input);
  }
  const size_t count = broadcast_count(
      {&inputs[0], &inputs[1], &inputs[2], &inputs[3], &inputs[4], &inputs[5], &inputs[6]});
  check_count(FUNCTION, count);
  CopiedColumn<int32_t> fields[7];  // all storage first, as from_jd's
  for (int k = 0; k < 7; ++k) {
    const size_t n = inputs[k].size();
    fields[k] = {native_storage<int32_t>(n, FUNCTION, "calendar fields"), n == 1 ? 0u : 1u};
  }
  for (int k = 0; k < 7; ++k) {
    // Skips empty inputs, since one of them may be the float64 array admitted above, which has no
    // integers to copy.
    if (inputs[k].size() > 0) inputs[k].copy_int32(fields[k].values.get());
  }
  const FieldColumns columns{fields[0].column(), fields[1].column(), fields[2].column(),
                             fields[3].column(), fields[4].column(), fields[5].column(),
                             fields[6].column()};
  return built(count, [&columns, count](Poll poll) {
    return instants_of_field_columns(columns, count, poll, FUNCTION);
  });
}

}  // namespace

void register_arrays_in(py::module_& m) {
  // Reopens the Python class that m already holds, so DateTimeArray must be registered first; a
  // missing attribute raises here.
  auto array = py::reinterpret_borrow<py::class_<DateTimeArray>>(m.attr("DateTimeArray"));
  array.def_static("from_datetime64", &from_datetime64, py::arg("values"), FROM_DATETIME64_DOC);
  // The default jd2 is a single element, so it gets stride 0 and adds zero to every jd1, whatever
  // the length.
  array.def_static("from_jd", &from_jd, py::arg("jd1"), py::arg("jd2") = 0.0, FROM_JD_DOC);
  // The defaults go through the same dtype check as given arguments, so they must stay integers:
  // 0.0 would be a float scalar and raise TypeError.
  array.def_static("from_fields", &from_fields, py::arg("year"), py::arg("month"), py::arg("day"),
                   py::arg("hour") = 0, py::arg("minute") = 0, py::arg("second") = 0,
                   py::arg("nanosecond") = 0, FROM_FIELDS_DOC);
}

}  // namespace tempyx::bindings
