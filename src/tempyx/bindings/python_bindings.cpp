// The Python module tempyx: registration of every function, class, property
// and method, in the fixed order in which scripts see them.  Nothing is
// computed here; arguments and results are converted by pybind11 (ints to
// int32 and floats to double by number_casters.hpp, 3 x 3 matrices to fresh
// column-major float64 NumPy arrays by matrix_caster.hpp), a sequence of
// instants by sequence_caster.hpp, and the batch accessors' lists by
// result_lists.hpp; interpreter_lock.hpp says how the
// long calls treat the interpreter lock and signals.

#include <pybind11/eigen.h>
#include <pybind11/stl.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

#include "tempyx/bindings/bare_names.hpp"
#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/python.hpp"
#include "tempyx/bindings/registration.hpp"
#include "tempyx/bindings/result_lists.hpp"
#include "tempyx/bindings/sequence_caster.hpp"
#include "tempyx/time/clock.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/text.hpp"
#include "tempyx/time/timedelta.hpp"

namespace py = pybind11;

using tempyx::DateTime;
using tempyx::DateTimeArray;
using tempyx::TimeDelta;
using tempyx::bindings::Bare;
using tempyx::bindings::gather_field;
using tempyx::bindings::gather_matrix;
using tempyx::bindings::refuse_use_before_init;
using tempyx::bindings::SignalPolls;
using tempyx::bindings::without_lock;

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

// The entries registered before the classes they take or return, with those
// classes under their bare names (bare_names.hpp).
template <TimeDelta (*Make)(int32_t)>
Bare<TimeDelta> duration(int32_t count) {
  return {Make(count)};
}

Bare<DateTime> jd_to_datetime_bare(double jd) { return {tempyx::jd_to_datetime(jd)}; }

Bare<DateTime> now_bare() { return {tempyx::now()}; }

Bare<TimeDelta> difference(const DateTime& self, const DateTime& other) { return {self - other}; }

DateTime plus(const DateTime& self, Bare<TimeDelta> delta) { return self + delta.value; }

DateTime minus(const DateTime& self, Bare<TimeDelta> delta) { return self - delta.value; }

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

// The sequences, built with the interpreter lock released and
// interruptible from the main thread.  The bounds are copied while the lock
// is still held (a script may change an instant's fields from another
// thread); after that the build reads nothing that Python can reach.
Bare<DateTimeArray> linspace_released(Bare<DateTime> dt1, Bare<DateTime> dt2, int32_t n) {
  const DateTime first = dt1.value;
  const DateTime last = dt2.value;
  SignalPolls polls(n);
  const tempyx::Poll poll = polls.poll();
  return {without_lock([&] { return tempyx::datetime_linspace(first, last, n, poll); })};
}

Bare<DateTimeArray> arange_released(Bare<DateTime> dt1, Bare<DateTime> dt2, Bare<TimeDelta> step) {
  const DateTime first = dt1.value;
  const DateTime last = dt2.value;
  const TimeDelta by = step.value;
  SignalPolls polls(std::numeric_limits<int64_t>::max());
  const tempyx::Poll poll = polls.poll();
  return {without_lock([&] { return tempyx::datetime_arange(first, last, by, poll); })};
}

}  // namespace

PYBIND11_MODULE(tempyx, m) {
  using namespace tempyx;
  bindings::Pauses::prepare();

  m.def("linspace", &linspace_released, LINSPACE_DOC);
  m.def("arange", &arange_released, ARANGE_DOC);
  m.def("jd_to_datetime", &jd_to_datetime_bare, "Convert a Julian Date to a DateTime object.");
  m.def("now", &now_bare, "Get the current DateTime.");
  m.def("years", &duration<&years>);
  m.def("months", &duration<&months>);
  m.def("days", &duration<&days>);
  m.def("hours", &duration<&hours>);
  m.def("minutes", &duration<&minutes>);
  m.def("seconds", &duration<&seconds>);
  m.def("nanoseconds", &duration<&nanoseconds>);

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
      .def("__sub__", &difference)
      .def("__add__", &plus)
      .def("__sub__", &minus)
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

  bindings::register_arrays_in(m);
  bindings::register_text(m);
  bindings::register_arrays_out(m);

  refuse_use_before_init<DateTime>();
  refuse_use_before_init<TimeDelta>();
  refuse_use_before_init<DateTimeArray>();
}
