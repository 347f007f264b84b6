#pragma once

// Evenly spaced sequences of instants on the UTC Julian-date axis.

#include <cstdint>

#include "tempyx/time/builders.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/timedelta.hpp"

namespace tempyx {

// n instants from dt1 to dt2 (both included), evenly spaced in UTC Julian
// date: jd_to_datetime(i * step + jd1), step = (jd2 - jd1) / (n - 1), the
// seconds of a negative leap second between the bounds skipped (taken out of
// the span, and the Julian dates past them moved on by their length).  Only
// the bounds' jd_utc is read.  n = 0 gives an empty array, n = 1 the one
// instant at dt1's Julian date.  Refused before anything is reserved or
// built, with a message naming the function and the argument: negative n
// (std::length_error), a first or last Julian date without calendar date
// (std::invalid_argument), a count memory cannot hold (std::bad_alloc).
// The instants are set up several at a time (set_up_instants), each bit for
// bit as built alone.
DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n);
// The same, calling poll (when not null) after about every POLL_INTERVAL
// instants; an exception from poll abandons the build and frees it.
DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n, Poll poll);

// Instants from dt1 towards dt2 at the nominal step total_seconds(step) / 86400
// days: jd_to_datetime(i * step_days + jd1) for i below the count of whole
// steps from dt1 to dt2 (truncated toward zero), so dt2 itself and a last
// partial step are left out.  The count is exact: it is taken from the
// bounds' calendar fields and the step's components in integer nanoseconds
// (from the doubles (jd2 - jd1) / step_days only for a bound whose jd_utc is
// not the one its fields give), and an instant a step below the Julian
// dates' resolution would put at or past dt2 is left out too.  The negative
// leap seconds between the bounds are skipped: no instant falls into a
// missing second, and none repeats.
// Refused before anything is reserved or built: a count that is not finite
// (zero step) or outside the int32 range, or a first or last Julian date
// without calendar date: std::invalid_argument; a negative count (step
// pointing away from dt2): std::length_error; a count memory cannot hold:
// std::bad_alloc.  Set up as datetime_linspace's instants are.
DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step);
// The same, calling poll as datetime_linspace does.
DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step, Poll poll);

}  // namespace tempyx
