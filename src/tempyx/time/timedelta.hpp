#pragma once

// Calendar durations: seven independent signed components, never normalised.

#include <cstdint>

namespace tempyx {

// A calendar duration.  Each component may be negative, zero or positive and
// none is reduced into the next larger unit (90 seconds stay 90 seconds).
struct TimeDelta {
  int32_t years = 0;
  int32_t months = 0;
  int32_t days = 0;
  int32_t hours = 0;
  int32_t minutes = 0;
  int32_t seconds = 0;
  int32_t nanoseconds = 0;
};

// Durations with one component set to count and the other six zero; no
// scaling (hours(36) holds 36 hours).
TimeDelta years(int32_t count);
TimeDelta months(int32_t count);
TimeDelta days(int32_t count);
TimeDelta hours(int32_t count);
TimeDelta minutes(int32_t count);
TimeDelta seconds(int32_t count);
TimeDelta nanoseconds(int32_t count);

// The nominal year and month of total_seconds and of the sequences' exact
// step lengths, in seconds: 365.25 days and 31 days.
constexpr int64_t NOMINAL_YEAR_SECONDS = 31557600;
constexpr int64_t NOMINAL_MONTH_SECONDS = 2678400;
static_assert(NOMINAL_YEAR_SECONDS * 4 == 1461 * 86400, "365.25 days");

// Nominal length of a duration in seconds, counting a year as 365.25 days and
// a month as 31 days.  The terms are added left to right: years * 365.25 *
// 24 * 60 * 60 (double), then months * 2678400, days * 86400, hours * 3600,
// minutes * 60 (each an exact integer product converted to double), seconds,
// and nanoseconds / 1e9.
double total_seconds(const TimeDelta& delta);

}  // namespace tempyx
