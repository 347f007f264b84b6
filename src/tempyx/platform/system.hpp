#pragma once

// C library differences between operating systems.

#include <ctime>

namespace tempyx::platform {

// The UTC calendar date and time of clock_seconds (seconds since 1970-01-01
// UTC, the system clock's count) into utc, thread-safe: gmtime_r where the C
// library has it (POSIX), gmtime_s on Windows.  False, with utc untouched,
// where the C library cannot represent the instant.
bool utc_calendar(std::time_t clock_seconds, std::tm& utc);

}  // namespace tempyx::platform
