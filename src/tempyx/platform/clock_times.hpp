#pragma once

// The clock time (hour, minute, second, nanosecond) of four Julian dates in
// vector registers, for the calendar conversion of the time layer
// (time/julian_date.cpp, set_time_of_day), where the CPU has such a form.

#include <cstdint>

#include "tempyx/platform/lanes.hpp"

namespace tempyx::platform {

struct ClockTimes4 {
  int32_t hour[LANES];
  int32_t minute[LANES];
  int32_t second[LANES];
  int32_t nanosecond[LANES];
};

// On CPUs with AVX2 (x86-64 builds with multiversioning), fills out from the
// four finite Julian dates jd (days) by exactly the operations of the time
// layer's one-date form, lane by lane: the fraction of the day since
// midnight, jd - floor(jd) + 0.5 less 1 where it reaches 1; s = 86400 times
// it; hour = floor(s / 3600), s -= 3600 hour; minute = floor(s / 60),
// s -= 60 minute; second = trunc(s); nanosecond = trunc((s - second) 1e9).
// The floors and conversions are exact and the divisions correctly rounded,
// so every field is the one-date form's bit for bit.  Returns true then;
// elsewhere returns false and writes nothing, and the caller takes its own
// form.  Chosen once per process by the CPU.
bool clock_times4(const double (&jd)[LANES], ClockTimes4& out);

}  // namespace tempyx::platform
