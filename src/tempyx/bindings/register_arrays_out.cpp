// NumPy results of instant arrays (arr.np, arr.to_datetime64()), position
// and velocity between TEME and ITRF for one instant and for many, and the
// compiled-in tables' spans (tempyx.tables()).  Each result array is made
// through NumPy's C API and written by the native writers
// (time/array_writers.hpp) with the interpreter lock let go, Ctrl-C polled
// from the main thread; the inputs are copied with the lock held first.

#include <pybind11/numpy.h>
#include <pybind11/typing.h>

#include <cstdint>
#include <string>
#include <utility>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/bindings/numpy_api.hpp"
#include "tempyx/bindings/numpy_input.hpp"
#include "tempyx/bindings/python.hpp"
#include "tempyx/bindings/registration.hpp"
#include "tempyx/bindings/result_lists.hpp"
#include "tempyx/time/array_writers.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/table_spans.hpp"
#include "tempyx/time/text.hpp"

namespace tempyx::bindings {

// The datetime64 result, an array whose signature names its element type.
struct Datetime64Array : py::array {
  using py::array::array;
};

}  // namespace tempyx::bindings

namespace pybind11::detail {

// pybind11 puts this text in the signatures it writes into docstrings. The specialisation has to
// stand before to_datetime64 is bound, since binding is what instantiates it.
template <>
struct handle_type_name<tempyx::bindings::Datetime64Array> {
  static constexpr auto name = const_name("numpy.ndarray[numpy.datetime64]");
};

}  // namespace pybind11::detail

namespace tempyx::bindings {

namespace {

using Doubles = py::array_t<double>;
using StatePair = std::pair<Doubles, Doubles>;

// arr.np: the array it was taken from, kept alive by this reference.
struct NumPyResults {
  py::object array;
  // The reference points into the Python object held by array, so it is good for as long as this
  // NumPyResults is; no instants are copied.
  const DateTimeArray& instants() const { return array.cast<const DateTimeArray&>(); }
};

// T is not checked against the array's dtype, so callers must pair them: double with new_doubles,
// int64_t with new_datetime64_ns, whose elements are 8-byte counts.
template <typename T>
T* data_of(const Owned& array) {
  return static_cast<T*>(array_data(array.get()));
}

// Runs write(poll) with the interpreter lock let go, polling for Ctrl-C in
// a main-thread call of `count` instants.  write reads only the array's
// records (which never change) and the result arrays that no one else can
// reach yet.  Fewer than POLL_INTERVAL instants (at most a few hundred
// microseconds of work) keep the lock: letting it go would cost more than
// the work, and the call could wait a switch interval to take it back.
template <typename Write>
void write_released(size_t count, Write&& write) {
  if (count < static_cast<size_t>(POLL_INTERVAL)) {
    // The null Poll means that a call this short is not polled for Ctrl-C. A count of exactly
    // POLL_INTERVAL already takes the other path.
    write(Poll{nullptr});
    return;
  }
  SignalPolls polls(static_cast<int64_t>(count));
  const Poll poll = polls.poll();
  // The true is only a value for without_lock to return, and it is dropped here. A writer with
  // something to report must store it through a captured reference, as to_datetime64 does.
  without_lock([&write, poll] {
    write(poll);
    return true;
  });
}

// Moves the one reference from Owned to the returned object: release leaves array empty, so the
// reference is neither leaked nor dropped twice. T is not checked, so it must fit the array that
// was made.
template <typename T>
T handed_on(Owned& array) {
  return py::reinterpret_steal<T>(array.release());
}

// The quantity is a template argument, so each one yields a plain function that def can bind. The
// pointers are taken while the lock is held, and the lambda then touches only native memory. An
// array without elements gives shape (0,).
template <Field F>
Doubles field_array(const NumPyResults& self) {
  const DateTimeArray& array = self.instants();
  const DateTime* records = array.datetimes.data();
  const size_t n = array.datetimes.size();
  // Held by Owned until handed_on, so if an exception breaks off the write, the half-filled array
  // is released and never reaches Python.
  Owned result(new_doubles({static_cast<Py_intptr_t>(n)}));
  double* out = data_of<double>(result);
  write_released(n, [records, n, out](Poll poll) { write_field(records, n, F, out, poll); });
  return handed_on<Doubles>(result);
}

// Takes the same path as field_array, with nine doubles for each instant. In C order entry
// [i][j][k] lies at 9i + 3j + k, so [2][1][0] is out[21].
template <FrameMethod M>
Doubles matrix_array(const NumPyResults& self) {
  const DateTimeArray& array = self.instants();
  const DateTime* records = array.datetimes.data();
  const size_t n = array.datetimes.size();
  Owned result(new_doubles({static_cast<Py_intptr_t>(n), 3, 3}));
  double* out = data_of<double>(result);
  write_released(n, [records, n, out](Poll poll) { write_matrices(records, n, M, out, poll); });
  return handed_on<Doubles>(result);
}

Datetime64Array to_datetime64(const DateTimeArray& array) {
  const DateTime* records = array.datetimes.data();
  const size_t n = array.datetimes.size();
  Owned result(new_datetime64_ns(static_cast<Py_intptr_t>(n)));
  int64_t* out = data_of<int64_t>(result);
  // Starting at n means "none outside", as no element has that index. The lambda sets it through a
  // reference, since write_released returns nothing, and it is read only after the write has
  // ended. For an empty array the test is 0 < 0, so the empty result is returned.
  size_t first_outside = n;
  write_released(n, [records, n, out, &first_outside](Poll poll) {
    first_outside = write_unix_nanoseconds(records, n, out, poll);
  });
  if (first_outside < n) {
    // Runs with the lock held again and reads the unchanged records for the text. Owned drops the
    // array written so far, so a caller gets either every value or none.
    throw py::value_error("to_datetime64: element " + std::to_string(first_outside) + " (" +
                          to_string(records[first_outside]) +
                          ") lies outside the range of datetime64[ns], 1677-09-21 "
                          "00:12:43.145224193 to 2262-04-11 23:47:16.854775807");
  }
  return handed_on<Datetime64Array>(result);
}

using InPlace = void (*)(const DateTime*, size_t, double*, double*, Poll);

// The state vectors r and v of records[0 .. n - 1] through `transform`, as
// two new float64 arrays: rows of three for `rows` = n instants of an array,
// or one vector of three for one instant (SINGLE_VECTOR), whose work is too
// short to let the lock go.
template <InPlace Transform>
StatePair states(const char* entry, const DateTime* records, size_t n, Py_ssize_t rows,
                 const ArrayLike& r, const ArrayLike& v) {
  // rows doubles as a flag: SINGLE_VECTOR asks for results of shape (3,), while other values are
  // the leading dimension of (rows, 3). n counts the records in either case.
  const bool single = rows == SINGLE_VECTOR;
  Owned position(single ? new_doubles({3}) : new_doubles({rows, 3}));
  Owned velocity(single ? new_doubles({3}) : new_doubles({rows, 3}));
  double* p = data_of<double>(position);
  double* u = data_of<double>(velocity);
  // The inputs are copied straight into the result arrays and then transformed in place, so no
  // scratch storage is needed and the caller's r and v keep their values, even when both are the
  // same object. Reading comes before write_released because it needs the lock; an exception here
  // releases both arrays.
  read_vectors(entry, "r", r.object.ptr(), rows, p);
  read_vectors(entry, "v", v.object.ptr(), rows, u);
  if (single) {
    Transform(records, 1, p, u, nullptr);
  } else {
    write_released(n, [records, n, p, u](Poll poll) { Transform(records, n, p, u, poll); });
  }
  return {handed_on<Doubles>(position), handed_on<Doubles>(velocity)};
}

template <InPlace Transform>
StatePair array_states(const char* entry, const DateTimeArray& array, const ArrayLike& r,
                       const ArrayLike& v) {
  const size_t n = array.datetimes.size();
  return states<Transform>(entry, array.datetimes.data(), n, static_cast<Py_ssize_t>(n), r, v);
}

// The instant's fields are copied first, as a script may change them while
// the vectors are read.
template <InPlace Transform>
StatePair instant_state(const char* entry, const DateTime& self, const ArrayLike& r,
                        const ArrayLike& v) {
  const DateTime t = self;
  return states<Transform>(entry, &t, 1, SINGLE_VECTOR, r, v);
}

py::typing::Dict<py::str, py::object> tables() {
  const TableSpans spans = table_spans();
  const Owned datetime(import_module("datetime"));
  if (datetime.get() == nullptr) throw py::error_already_set();
  const py::object date = py::reinterpret_borrow<py::object>(datetime.get()).attr("date");
  const auto day = [&date](const CivilDate& d) { return date(d.year, d.month, d.day); };
  // The spans hold modified Julian dates as doubles. The cast makes them Python ints and would
  // drop a fraction if there were one, so 60000.0 becomes 60000.
  const auto whole = [](double mjd) { return py::int_(static_cast<long long>(mjd)); };
  py::typing::Dict<py::str, py::object> out;
  out["earth_orientation_first"] = day(spans.eop_first);
  out["earth_orientation_last"] = day(spans.eop_last);
  out["earth_orientation_last_observed"] = day(spans.eop_last_observed);
  out["earth_orientation_first_mjd"] = whole(spans.eop_first_mjd);
  out["earth_orientation_last_mjd"] = whole(spans.eop_last_mjd);
  out["earth_orientation_last_observed_mjd"] = whole(spans.eop_last_observed_mjd);
  out["last_leap_second"] = day(spans.last_leap_second);
  out["tai_minus_utc"] = py::float_(spans.tai_minus_utc);
  out["leap_seconds_expiry"] = day(spans.leap_seconds_expiry);
  return out;
}

const char* const NUMPY_RESULTS_DOC =
    R"(The batch results of a DateTimeArray as NumPy arrays: ``arr.np``.

Each method has the name of the DateTimeArray method whose list it replaces
and gives the same values bit for bit, written straight into one new array:
the fourteen quantities as float64 arrays of shape (N,), the six frame
matrices as one C-contiguous float64 array of shape (N, 3, 3) whose [i] is
the matrix of element i (``M @ r`` rotates a column vector, ``numpy.einsum(
"nij,nj->ni", M, r)`` rows of vectors).  The native work runs without the
interpreter lock.  The object keeps the array alive.)";

const char* const NP_DOC = R"(The batch results as NumPy arrays (a DateTimeArrayNumPy).

``arr.np.gast()`` is ``arr.gast()`` as a float64 array of shape (N,),
``arr.np.itrf_to_j2000()`` the N matrices as one float64 array of shape
(N, 3, 3); the values are the lists' bit for bit.)";

// The range is that of a signed 64-bit count of nanoseconds from 1970: 2^63 ns is 9223372036.85 s,
// about 292 years either way. The lowest count is NumPy's NaT, so the first usable instant is one
// nanosecond later, which gives the final 193 rather than 192.
const char* const TO_DATETIME64_DOC = R"(The instants as NumPy datetime64[ns], shape (N,).

Each value is the instant that the element's UTC calendar fields name,
counted as datetime64 counts (no leap seconds, no time zone): fields that
overflow or are negative name the instant they denote (day 32 of January is
1 February, minute -53 is 53 minutes before the hour), exactly to the
nanosecond.  An element outside the range of datetime64[ns] (1677-09-21
00:12:43.145224193 to 2262-04-11 23:47:16.854775807) raises ValueError
naming its position; no value is ever wrapped.)";

// Example of the velocity term: for r_gtod = (7000, 0, 0) km, w x r_gtod is (0, 7.292e-5 * 7000,
// 0) = (0, 0.5104, 0) km/s. With R v = 0 this leaves v_gtod = (0, -0.5104, 0): a point at rest in
// TEME drifts westward as seen from the turning Earth.
const char* const ARRAY_TEME_TO_ITRF_DOC =
    R"(Positions and velocities from TEME (SGP4's frame) to ITRF, one row per instant.

r and v are (N, 3) arrays of numbers (any length unit, and that unit per
second).  Returns (r_itrf, v_itrf), two new float64 arrays of shape (N, 3):

    r_gtod = R r,   v_gtod = R v - w x r_gtod,   r_itrf = W r_gtod,   v_itrf = W v_gtod

with R = teme_to_gtod() (GMST, IAU 1982), W = gtod_to_itrf() (polar motion)
and w = (0, 0, 7.292115855306587e-5) rad/s, the rate of the same GMST
(Vallado et al., AIAA 2006-6753).  Row i equals what element i's own
teme_to_itrf gives, bit for bit.  NaN and infinities propagate.)";

// R and W are rotations, so their transposes undo them. The steps run in reverse order: w x r_gtod
// is added while the velocity is still in GTOD, before R^T, because the term is formed from
// r_gtod.
const char* const ARRAY_ITRF_TO_TEME_DOC =
    R"(Positions and velocities from ITRF to TEME (SGP4's frame), one row per instant.

The inverse of teme_to_itrf: r_gtod = W^T r, v_gtod = W^T v, r_teme =
R^T r_gtod, v_teme = R^T (v_gtod + w x r_gtod).  r and v are (N, 3) arrays
of numbers; returns (r_teme, v_teme), two new float64 arrays of shape (N, 3).)";

const char* const INSTANT_TEME_TO_ITRF_DOC =
    R"(A position and velocity from TEME (SGP4's frame) to ITRF.

r and v are vectors of three numbers (any length unit, and that unit per
second).  Returns (r_itrf, v_itrf), two new float64 arrays of shape (3,):
r_gtod = R r, v_gtod = R v - w x r_gtod, then polar motion W on both, with
R = teme_to_gtod(), W = gtod_to_itrf() and w = (0, 0, 7.292115855306587e-5)
rad/s, the rate of the same GMST (Vallado et al., AIAA 2006-6753).  Equal bit
for bit to the row of a DateTimeArray's teme_to_itrf for this instant.)";

const char* const INSTANT_ITRF_TO_TEME_DOC =
    R"(A position and velocity from ITRF to TEME (SGP4's frame).

The inverse of teme_to_itrf; returns (r_teme, v_teme), two new float64
arrays of shape (3,).)";

const char* const TABLES_DOC =
    R"(What the compiled-in Earth-orientation and leap-second tables cover.

A dict: "earth_orientation_first", "earth_orientation_last" and
"earth_orientation_last_observed" (datetime.date: the first and last daily
rows, values at 0h UTC, and the last row of observed rather than predicted
values), the same three as whole modified Julian dates
("earth_orientation_first_mjd", ...), "last_leap_second" (datetime.date from
whose 0h UTC the last TAI - UTC holds), "tai_minus_utc" (that offset, float
seconds) and "leap_seconds_expiry" (datetime.date on which the leap-second
file expires).  Outside the Earth-orientation rows an instant takes the
nearest end row's values; past the expiry a leap second may be missing.  A
build from IERS files reports those files' tables.)";

}  // namespace

// Must run after DateTimeArray and DateTime are registered on m, as both are looked up there
// below. DateTimeArrayNumPy is bound first so that pybind11 knows its Python name when it writes
// the signature of np.
void register_arrays_out(py::module_& m) {
  // No py::init is bound, so scripts cannot construct one themselves and get their instances from
  // arr.np. Each def pairs a Python name with a template argument by hand, so a new quantity needs
  // both to match.
  py::class_<NumPyResults>(m, "DateTimeArrayNumPy", NUMPY_RESULTS_DOC)
      .def("jd_utc", &field_array<&DateTime::jd_utc>, "Julian dates, UTC, days: float64 (N,).")
      .def("jd_ut1", &field_array<&DateTime::jd_ut1>, "Julian dates, UT1, days: float64 (N,).")
      .def("jd_tai", &field_array<&DateTime::jd_tai>, "Julian dates, TAI, days: float64 (N,).")
      .def("jd_tt", &field_array<&DateTime::jd_tt>, "Julian dates, TT, days: float64 (N,).")
      .def("mjd_utc", &field_array<&DateTime::mjd_utc>,
           "Modified Julian dates, UTC, days: float64 (N,).")
      .def("mjd_ut1", &field_array<&DateTime::mjd_ut1>,
           "Modified Julian dates, UT1, days: float64 (N,).")
      .def("mjd_tai", &field_array<&DateTime::mjd_tai>,
           "Modified Julian dates, TAI, days: float64 (N,).")
      .def("mjd_tt", &field_array<&DateTime::mjd_tt>,
           "Modified Julian dates, TT, days: float64 (N,).")
      .def("gast", &field_array<&DateTime::gast>,
           "Greenwich apparent sidereal time, radians (not wrapped): float64 (N,).")
      .def("gmst", &field_array<&DateTime::gmst>,
           "Greenwich mean sidereal time (IAU 1982), radians (not wrapped): float64 (N,).")
      .def("py", &field_array<&DateTime::py>, "Polar motion y, arcseconds: float64 (N,).")
      .def("px", &field_array<&DateTime::px>, "Polar motion x, arcseconds: float64 (N,).")
      .def("tai_minus_utc", &field_array<&DateTime::tai_minus_utc>,
           "TAI - UTC (leap-second offset), seconds: float64 (N,).")
      .def("ut1_minus_utc", &field_array<&DateTime::ut1_minus_utc>,
           "UT1 - UTC, seconds: float64 (N,).")
      .def("itrf_to_j2000", &matrix_array<&DateTime::itrf_to_j2000>,
           "ITRF to J2000 matrices: float64 (N, 3, 3), C-contiguous.")
      .def("gtod_to_itrf", &matrix_array<&DateTime::gtod_to_itrf>,
           "Polar-motion matrices, GTOD to ITRF: float64 (N, 3, 3), C-contiguous.")
      .def("teme_to_gtod", &matrix_array<&DateTime::teme_to_gtod>,
           "Earth-rotation matrices, TEME to GTOD: float64 (N, 3, 3), C-contiguous.")
      .def("tod_to_teme", &matrix_array<&DateTime::tod_to_teme>,
           "Equation-of-the-equinoxes matrices, TOD to TEME: float64 (N, 3, 3), C-contiguous.")
      .def("mod_to_tod", &matrix_array<&DateTime::mod_to_tod>,
           "Nutation matrices, MOD to TOD: float64 (N, 3, 3), C-contiguous.")
      .def("j2000_to_mod", &matrix_array<&DateTime::j2000_to_mod>,
           "Precession matrices, J2000 to MOD: float64 (N, 3, 3), C-contiguous.");
  refuse_use_before_init<NumPyResults>();

  py::reinterpret_borrow<py::class_<DateTimeArray>>(m.attr("DateTimeArray"))
      .def_property_readonly(
          "np",
          [](const py::object& self) {
            self.cast<const DateTimeArray&>();  // refuses an instance that skipped __init__
            // self is kept as a Python object, not as a C++ reference, so arr.np stays usable
            // after the script drops arr. Each read of np makes a new small object and copies no
            // instants.
            return NumPyResults{self};
          },
          NP_DOC)
      .def("to_datetime64", &to_datetime64, TO_DATETIME64_DOC)
      .def(
          "teme_to_itrf",
          [](const DateTimeArray& self, const ArrayLike& r, const ArrayLike& v) {
            // Only the transform and the entry name differ from itrf_to_teme. The string goes to
            // read_vectors together with the argument's name, so it must match the method it is
            // bound under.
            return array_states<&teme_to_itrf_in_place>("teme_to_itrf", self, r, v);
          },
          py::arg("r"), py::arg("v"), ARRAY_TEME_TO_ITRF_DOC)
      .def(
          "itrf_to_teme",
          [](const DateTimeArray& self, const ArrayLike& r, const ArrayLike& v) {
            return array_states<&itrf_to_teme_in_place>("itrf_to_teme", self, r, v);
          },
          py::arg("r"), py::arg("v"), ARRAY_ITRF_TO_TEME_DOC);

  py::reinterpret_borrow<py::class_<DateTime>>(m.attr("DateTime"))
      .def(
          "teme_to_itrf",
          [](const DateTime& self, const ArrayLike& r, const ArrayLike& v) {
            // Uses the same in-place transform as the array method, run on one record, which is
            // why a single call and an array's row can agree bit for bit.
            return instant_state<&teme_to_itrf_in_place>("teme_to_itrf", self, r, v);
          },
          py::arg("r"), py::arg("v"), INSTANT_TEME_TO_ITRF_DOC)
      .def(
          "itrf_to_teme",
          [](const DateTime& self, const ArrayLike& r, const ArrayLike& v) {
            return instant_state<&itrf_to_teme_in_place>("itrf_to_teme", self, r, v);
          },
          py::arg("r"), py::arg("v"), INSTANT_ITRF_TO_TEME_DOC);

  m.def("tables", &tables, TABLES_DOC);
}

}  // namespace tempyx::bindings
