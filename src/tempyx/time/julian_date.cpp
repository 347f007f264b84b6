#include "tempyx/time/julian_date.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace tempyx {

namespace {

// floor(x) as an integer; x is known to lie well inside the int64 range.
int64_t ifloor(double x) { return static_cast<int64_t>(std::floor(x)); }

}  // namespace

DateTime jd_to_datetime(double jd) {
  if (!std::isfinite(jd)) {
    throw std::invalid_argument("jd_to_datetime: Julian date is not finite");
  }
  const double z_real = std::floor(jd + 0.5);
  if (!(z_real >= std::numeric_limits<int32_t>::min() &&
        z_real <= std::numeric_limits<int32_t>::max())) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", jd);
    throw std::invalid_argument(std::string("jd_to_datetime: the day number of Julian date ") +
                                text + " does not fit a 32-bit integer");
  }
  const int64_t z = static_cast<int64_t>(z_real);

  int64_t b;
  if (z > 2299160) {
    const int64_t alpha = ifloor((z - 1867216.25) / 36524.25);
    b = z + alpha - alpha / 4 + 1525;
  } else {
    b = z + 1524;
  }
  const int64_t g = ifloor((b - 122.1) / 365.25);
  const int64_t d = ifloor(365.25 * g);
  const int64_t e = ifloor((b - d) / 30.6001);

  const double day_with_fraction =
      (jd + 0.5 - z_real) + static_cast<double>(b - d - ifloor(30.6001 * e));
  const auto day = static_cast<int32_t>(day_with_fraction);
  const auto month = static_cast<int32_t>(e - 1 - 12 * (e / 14));
  const auto year = static_cast<int32_t>(g - 4715 - (month + 7) / 10);

  const double day_fraction = std::fmod(jd - std::floor(jd) + 0.5, 1);
  double s = 86400 * day_fraction;
  const auto hour = static_cast<int32_t>(std::floor(s / 3600));
  s = s - 3600 * hour;
  const auto minute = static_cast<int32_t>(std::floor(s / 60));
  s = s - 60 * minute;
  const auto second = static_cast<int32_t>(s);
  const auto nanosecond = static_cast<int32_t>((s - second) * 1e9);

  return DateTime(year, month, day, hour, minute, second, nanosecond);
}

}  // namespace tempyx
