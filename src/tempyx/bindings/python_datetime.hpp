#pragma once

// Python's datetime.datetime for instants, through CPython's datetime C API:
// an aware datetime to the UTC instant it names, and an instant to an aware
// datetime in UTC.  Computed from the fields with the library's integer
// calendar, so that no year near 1 or 9999 overflows on the way.

#include "tempyx/bindings/python.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx::bindings {

// The instant that an aware datetime (or an instance of a subclass) names:
// its fields minus its utcoffset() (which may hold seconds and
// microseconds), as a UTC label, normalised.  A subclass's `nanosecond`
// attribute (pandas.Timestamp's, 0 to 999 beyond the microsecond) is kept.
// Throws error_already_set: TypeError for anything but a datetime (or a
// utcoffset() that gives no timedelta, or a nanosecond that is no int),
// ValueError for a naive datetime (utcoffset() None), saying how to mark it
// UTC, for an offset not strictly within a day either way and for a
// nanosecond outside 0 to 999; whatever utcoffset() raises.  Python code
// runs in utcoffset() and in a subclass's nanosecond.
DateTime instant_of_datetime(PyObject* datetime);

// A new aware datetime.datetime in UTC (tzinfo datetime.timezone.utc) of
// the label that t's fields denote (label_of), its nanoseconds truncated to
// microseconds.  Throws error_already_set: ValueError when the year is
// outside datetime's 1 to 9999.
PyObject* datetime_of_instant(const DateTime& t);

}  // namespace tempyx::bindings
