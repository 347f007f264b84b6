#pragma once

// Evenly spaced sequences of instants on the UTC Julian-date axis.

#include <cstdint>

#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/timedelta.hpp"

namespace tempyx {

// n instants from dt1 to dt2 (both included), evenly spaced in UTC Julian
// date: jd_to_datetime(i * step + jd1), step = (jd2 - jd1) / (n - 1).  Only
// the bounds' jd_utc is read.  n = 0 gives an empty array, n = 1 the one
// instant at dt1's Julian date.  Negative n: std::length_error (from the
// storage reservation); a count memory cannot hold: std::bad_alloc.
DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n);

// Instants from dt1 towards dt2 at the nominal step total_seconds(step) / 86400
// days: jd_to_datetime(i * step_days + jd1) for i below the truncated count
// (jd2 - jd1) / step_days, so dt2 itself and a last partial step are left out.
// A count that is not finite (zero step) or outside the int32 range:
// std::invalid_argument; a negative count (step pointing away from dt2):
// std::length_error; a count memory cannot hold: std::bad_alloc.
DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step);

}  // namespace tempyx
