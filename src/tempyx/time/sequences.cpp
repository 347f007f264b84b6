#include "tempyx/time/sequences.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "tempyx/data/constants.hpp"
#include "tempyx/time/julian_date.hpp"

namespace tempyx {

namespace {

// Storage for count instants, reserved before the first is built.  A negative
// count wraps to a size no vector accepts, so reserve refuses it with its own
// std::length_error.
std::vector<DateTime> reserved(int32_t count) {
  std::vector<DateTime> instants;
  instants.reserve(static_cast<size_t>(static_cast<int64_t>(count)));
  return instants;
}

// Appends jd_to_datetime(jd), built in place in the reserved storage.
void append_instant(std::vector<DateTime>& instants, double jd) {
  const CalendarFields f = calendar_fields_of_julian_date(jd);
  instants.emplace_back(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

}  // namespace

DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n) {
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  std::vector<DateTime> instants = reserved(n);
  if (n == 1) {
    append_instant(instants, jd1);
  } else if (n > 1) {
    const double step = (jd2 - jd1) / (n - 1);
    for (int32_t i = 0; i < n; ++i) append_instant(instants, i * step + jd1);
  }
  return DateTimeArray(std::move(instants));
}

DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step) {
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  const double step_days = total_seconds(step) / SECONDS_PER_DAY;
  const double quotient = (jd2 - jd1) / step_days;
  if (!std::isfinite(quotient)) {
    throw std::invalid_argument(
        "arange: the number of instants is not finite (a zero step, or a bound whose "
        "Julian date is not finite)");
  }
  const double count_real = std::trunc(quotient);
  if (count_real > std::numeric_limits<int32_t>::max() ||
      count_real < std::numeric_limits<int32_t>::min()) {
    throw std::invalid_argument("arange: the number of instants does not fit a 32-bit integer");
  }
  const auto count = static_cast<int32_t>(count_real);
  std::vector<DateTime> instants = reserved(count);
  for (int32_t i = 0; i < count; ++i) append_instant(instants, i * step_days + jd1);
  return DateTimeArray(std::move(instants));
}

}  // namespace tempyx
