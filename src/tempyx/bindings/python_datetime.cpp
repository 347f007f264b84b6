/*
 * Converts Python datetimes to DateTime and back. Inward, instant_of_datetime checks the type,
 * obtains the UTC offset and subtracts it from the local label in integer nanoseconds, so nothing
 * is rounded. Outward, datetime_of_instant splits the instant's label into date and clock and
 * builds a datetime in UTC, dropping what lies below a microsecond. Both call datetime_api first,
 * because it fills the PyDateTimeAPI pointer that PyDelta_Check also reads.
 */
#include "tempyx/bindings/python_datetime.hpp"

// CPython's datetime C API; its table is imported once (datetime_api).
#include <datetime.h>

#include "tempyx/bindings/interpreter_lock.hpp"
#include "tempyx/time/calendar.hpp"

namespace tempyx::bindings {

namespace {

constexpr int64_t NANOSECONDS_PER_MICROSECOND = 1000;

// Takes over the reference to message. A null message means that building it failed and left its
// own Python error pending, which is then thrown instead.
[[noreturn]] void raise(PyObject* type, PyObject* message) {
  if (message != nullptr) {
    PyErr_SetObject(type, message);
    Py_DECREF(message);
  }
  throw py::error_already_set();
}

// The datetime module's C API table (PyDateTimeAPI), imported on first use:
// the module through import_module, where a thread the interpreter ends
// stops inside.  The table and the types it names live as long as the
// process.
const PyDateTime_CAPI& datetime_api() {
  // datetime.h defines PyDateTimeAPI as a static pointer, null until it is set, so storing the
  // table there also serves that header's macros in this source.
  if (PyDateTimeAPI == nullptr) {
    const Owned module(import_module("datetime"));
    if (module.get() == nullptr) throw py::error_already_set();
    const Owned capsule(attribute_of(module.get(), "datetime_CAPI"));
    if (capsule.get() == nullptr) throw py::error_already_set();
    void* table = PyCapsule_GetPointer(capsule.get(), PyDateTime_CAPSULE_NAME);
    if (table == nullptr) throw py::error_already_set();
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(table);
  }
  return *PyDateTimeAPI;
}

// The offset utcoffset() gives, in nanoseconds (east of UTC positive).
int64_t offset_nanoseconds(PyObject* datetime) {
  const Owned offset(call_method(datetime, "utcoffset"));
  if (offset.get() == nullptr) throw py::error_already_set();
  // utcoffset() returns None for a naive datetime.
  if (offset.get() == Py_None) {
    raise(PyExc_ValueError,
          PyUnicode_FromString(
              "from_datetime: the datetime is naive (no time zone), and a naive datetime is as "
              "often local time as UTC; mark a UTC time as such with "
              "dt.replace(tzinfo=datetime.timezone.utc), or give its zone "
              "(dt.replace(tzinfo=zoneinfo.ZoneInfo(...)))"));
  }
  if (!PyDelta_Check(offset.get())) {
    raise(PyExc_TypeError,
          PyUnicode_FromFormat("from_datetime: utcoffset() gave %.200s, not a timedelta",
                               Py_TYPE(offset.get())->tp_name));
  }
  // A timedelta keeps seconds and microseconds nonnegative and puts the sign in days: -5 hours is
  // -1 day and 68400 s, which the return below turns into -18000 s.
  const int64_t days = PyDateTime_DELTA_GET_DAYS(offset.get());
  const int64_t seconds = PyDateTime_DELTA_GET_SECONDS(offset.get());            // 0 .. 86399
  const int64_t microseconds = PyDateTime_DELTA_GET_MICROSECONDS(offset.get());  // 0 .. 999999
  // With days at -1, a zero remainder is exactly -24 hours and is refused. Keeping the offset
  // strictly within a day is what lets instant_of_datetime carry by at most one day.
  if (!(days == 0 || (days == -1 && seconds + microseconds > 0))) {
    raise(PyExc_ValueError,
          PyUnicode_FromFormat("from_datetime: utcoffset() gave %lld days, %lld s and %lld us, "
                               "not strictly within a day either way",
                               static_cast<long long>(days), static_cast<long long>(seconds),
                               static_cast<long long>(microseconds)));
  }
  return (days * SECONDS_PER_DAY_EXACT + seconds) * NANOSECONDS_PER_SECOND +
         microseconds * NANOSECONDS_PER_MICROSECOND;
}

// A subclass's nanoseconds beyond the microsecond (pandas.Timestamp's
// `nanosecond`), 0 when it has no such attribute.
int64_t extra_nanoseconds(PyObject* datetime) {
  const Owned value(attribute_of(datetime, "nanosecond"));
  if (value.get() == nullptr) {
    // Only a missing attribute means 0; an error of another type raised by the lookup is passed
    // on. The AttributeError must be cleared before returning normally.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) throw py::error_already_set();
    PyErr_Clear();
    return 0;
  }
  if (!PyLong_Check(value.get())) {
    raise(PyExc_TypeError,
          PyUnicode_FromFormat("from_datetime: the datetime's nanosecond is %.200s, not an int",
                               Py_TYPE(value.get())->tp_name));
  }
  int overflow = 0;
  // An int too large for long long sets overflow and raises nothing, so the flag is tested along
  // with the range.
  const long long n = PyLong_AsLongLongAndOverflow(value.get(), &overflow);
  if (overflow != 0 || n < 0 || n >= NANOSECONDS_PER_MICROSECOND) {
    raise(PyExc_ValueError,
          PyUnicode_FromString("from_datetime: the datetime's nanosecond (the nanoseconds beyond "
                               "the microsecond) must be 0 to 999"));
  }
  return n;
}

}  // namespace

DateTime instant_of_datetime(PyObject* datetime) {
  const PyDateTime_CAPI& api = datetime_api();
  if (!PyObject_TypeCheck(datetime, api.DateTimeType)) {
    raise(PyExc_TypeError,
          PyUnicode_FromFormat("from_datetime: expected a datetime.datetime, got %.200s",
                               Py_TYPE(datetime)->tp_name));
  }
  const int64_t offset = offset_nanoseconds(datetime);
  // A plain datetime has no nanosecond attribute, so only subclasses are asked for one.
  const int64_t extra = Py_IS_TYPE(datetime, api.DateTimeType) ? 0 : extra_nanoseconds(datetime);
  // The local label as a day and nanoseconds into it, then UTC = local -
  // offset, carried into the day with floor division.
  const int64_t local_day = days_from_civil(
      PyDateTime_GET_YEAR(datetime), PyDateTime_GET_MONTH(datetime), PyDateTime_GET_DAY(datetime));
  const int64_t local_seconds =
      (int64_t{PyDateTime_DATE_GET_HOUR(datetime)} * 60 + PyDateTime_DATE_GET_MINUTE(datetime)) *
          60 +
      PyDateTime_DATE_GET_SECOND(datetime);
  const int64_t utc = local_seconds * NANOSECONDS_PER_SECOND +
                      PyDateTime_DATE_GET_MICROSECOND(datetime) * NANOSECONDS_PER_MICROSECOND +
                      extra - offset;  // within (-1, 2) days
  // For 01:00 at +02:00, utc is 3600 s - 7200 s = -3600 s, so the day moves by -1 and 82800 s
  // remain: 23:00 on the day before.
  const int64_t day_moved = utc < 0 ? -1 : (utc >= NANOSECONDS_PER_DAY ? 1 : 0);
  CalendarFields f{};
  calendar_fields_of(local_day + day_moved, utc - day_moved * NANOSECONDS_PER_DAY, f);
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

PyObject* datetime_of_instant(const DateTime& t) {
  const DayAndNanosecond label = label_of(t);
  const CivilDate date = civil_from_days(label.days);
  // Must precede the call below, which narrows the year to int.
  if (date.year < 1 || date.year > 9999) {
    raise(PyExc_ValueError,
          PyUnicode_FromFormat("to_datetime: the year %lld is outside datetime's 1 to 9999 "
                               "(isoformat() writes any year)",
                               static_cast<long long>(date.year)));
  }
  const CalendarFields clock = clock_of_day(label.nanosecond_of_day);
  const PyDateTime_CAPI& api = datetime_api();
  // Division drops the nanoseconds below a microsecond: 123456789 becomes 123456. TimeZone_UTC
  // makes the result aware, so instant_of_datetime accepts it back.
  PyObject* result = api.DateTime_FromDateAndTime(
      static_cast<int>(date.year), date.month, date.day, clock.hour, clock.minute, clock.second,
      static_cast<int>(clock.nanosecond / NANOSECONDS_PER_MICROSECOND), api.TimeZone_UTC,
      api.DateTimeType);
  if (result == nullptr) throw py::error_already_set();
  // A new reference, which the caller owns.
  return result;
}

}  // namespace tempyx::bindings
