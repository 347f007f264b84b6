#pragma once

// The host's wall clock.

#include "tempyx/time/datetime.hpp"

namespace tempyx {

// The current instant, read from the system wall clock and broken down in UTC
// (thread-safe, independent of the host's time zone).  nanosecond has
// microsecond resolution: always a multiple of 1000.
DateTime now();

}  // namespace tempyx
