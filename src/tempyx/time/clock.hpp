#pragma once

// The host's wall clock.

#include "tempyx/time/datetime.hpp"

namespace tempyx {

// The current instant, read from the system wall clock (a count of time since
// 1970-01-01 UTC without leap seconds) and broken down in UTC by the
// library's own calendar arithmetic (time/calendar.hpp): independent of the
// host's time zone and C library.  nanosecond has
// microsecond resolution: always a multiple of 1000.
DateTime now();

}  // namespace tempyx
