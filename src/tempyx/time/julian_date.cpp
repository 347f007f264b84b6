#include "tempyx/time/julian_date.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

using detail::floor_div;
using platform::floor;

namespace {

// The day number floor(jd + 0.5) of a Julian date, checked: throws
// std::invalid_argument when jd is not finite or the day number does not fit a
// signed 32-bit integer.
int64_t checked_day_number(double jd) {
  if (!std::isfinite(jd)) {
    throw std::invalid_argument("jd_to_datetime: Julian date is not finite");
  }
  const double z_real = floor(jd + 0.5);
  if (!(z_real >= std::numeric_limits<int32_t>::min() &&
        z_real <= std::numeric_limits<int32_t>::max())) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", jd);
    throw std::invalid_argument(std::string("jd_to_datetime: the day number of Julian date ") +
                                text + " does not fit a 32-bit integer");
  }
  return static_cast<int64_t>(z_real);
}

// Year, month and day of day number z (the rest of the fields unwritten).
void set_date_of_day_number(int64_t z, CalendarFields& f) {
  // Meeus's floors of quotients, taken in integers.  Each equals the floor of
  // the floating-point quotient of the method bit for bit: a quotient that
  // is not whole lies farther from the nearest integer than the rounding of
  // the floating-point form can move it (by at least 1/146097, 0.4/1461,
  // 0.0001/30.6001 and 0.0005, against rounding errors below 1e-8).
  //   alpha = floor((z - 1867216.25) / 36524.25) = floor((4 z - 7468865) / 146097)
  //   g = floor((b - 122.1) / 365.25)            = floor((40 b - 4884) / 14610)
  //   d = floor(365.25 g)                        = floor(1461 g / 4)
  //   e = floor((b - d) / 30.6001)               = floor(10000 (b - d) / 306001)
  //   floor(30.6001 e)                           = floor(306001 e / 10000)
  // b - d lies in 123 .. 488, so e lies in 4 .. 15.
  int64_t b;
  if (z > 2299160) {
    const int64_t alpha = floor_div(4 * z - 7468865, 146097);
    b = z + alpha - alpha / 4 + 1525;
  } else {
    b = z + 1524;
  }
  const int64_t g = floor_div(40 * b - 4884, 14610);
  const int64_t d = floor_div(1461 * g, 4);
  const int64_t e = floor_div(10000 * (b - d), 306001);

  // Meeus's day with its fraction, (jd + 0.5 - z) + (b - d - floor(30.6001 e)),
  // truncated, is the whole day b - d - floor(30.6001 e) (1 to 31): the
  // fraction jd + 0.5 - z lies in [0, 1), exactly.  Taken apart, because the
  // double sum rounds up to the next day when the fraction is within an ulp
  // of 1 (the last instant before a midnight, |jd| below about 200).
  f.day = static_cast<int32_t>(b - d - floor_div(306001 * e, 10000));
  f.month = static_cast<int32_t>(e - 1 - 12 * (e / 14));
  f.year = static_cast<int32_t>(g - 4715 - (f.month + 7) / 10);
}

// Hour, minute, second and nanosecond of the finite Julian date jd, for one
// date (V = double, I = int32_t) or one per lane (V = platform::Lanes4, I =
// platform::Int32Lanes), with the same operations: the floors and
// conversions are exact and the divisions correctly rounded, so every lane's
// fields are the one-date form's.
template <typename V, typename I>
TEMPYX_INLINE void clock_of_day(const V& jd, I& hour, I& minute, I& second, I& nanosecond) {
  // fmod(x, 1) of x = jd - floor(jd) + 0.5 in [0.5, 1.5]: x - 1 is exact there.
  V whole_days;
  floor(jd, whole_days);
  const V since_midnight = jd - whole_days + 0.5;
  V day_fraction;
  platform::select_less(since_midnight, V{} + 1.0, since_midnight, since_midnight - 1.0,
                        day_fraction);
  V s = 86400.0 * day_fraction;
  V units;
  V whole;
  floor(s / 3600.0, whole);
  platform::truncate_to_int32(whole, hour);
  platform::to_double(hour, units);
  s = s - 3600.0 * units;
  floor(s / 60.0, whole);
  platform::truncate_to_int32(whole, minute);
  platform::to_double(minute, units);
  s = s - 60.0 * units;
  platform::truncate_to_int32(s, second);
  platform::to_double(second, units);
  platform::truncate_to_int32((s - units) * 1e9, nanosecond);
}

void set_time_of_day(double jd, CalendarFields& f) {
  clock_of_day(jd, f.hour, f.minute, f.second, f.nanosecond);
}

}  // namespace

namespace detail {

// set_time_of_day of jd[0 .. count - 1], platform::LANES dates at a time;
// compiled twice where the platform multiversions, chosen once per process
// by the CPU (with AVX2 one vector operation serves four dates).  Without FMA
// in either.
TEMPYX_KERNEL void set_times_of_day(const double* jd, size_t count, CalendarFields* fields) {
  size_t i = 0;
  for (; i + platform::LANES <= count; i += platform::LANES) {
    platform::Lanes4 dates;
    std::memcpy(&dates, jd + i, sizeof dates);
    platform::Int32Lanes hour, minute, second, nanosecond;
    clock_of_day(dates, hour, minute, second, nanosecond);
    for (int j = 0; j < platform::LANES; ++j) {
      fields[i + j].hour = hour[j];
      fields[i + j].minute = minute[j];
      fields[i + j].second = second[j];
      fields[i + j].nanosecond = nanosecond[j];
    }
  }
  for (; i < count; ++i) set_time_of_day(jd[i], fields[i]);
}

}  // namespace detail

namespace {

// A Julian date inside the labels a negative leap second leaves out (the last
// second, 23:59:59, of the day before a row whose TAI - UTC is 1 s lower)
// names the instant that follows them: 0h of the next day.  TAI does not step
// back there, as it would if the missing second were carried by +1 s, and
// every later Julian date has a later label.  Fields from set_time_of_day.
void skip_missing_second(double jd, CalendarFields& f) {
  if (f.hour != 23 || f.minute != 59) return;  // leap seconds are shorter than a minute
  const int64_t z = checked_day_number(jd);
  const double step = tai_minus_utc_step_at(static_cast<double>(z) + 0.5);
  if (!(step < 0 && f.second >= 60 + step)) return;
  set_date_of_day_number(z + 1, f);
  f.hour = f.minute = f.second = f.nanosecond = 0;
}

}  // namespace

CalendarFields calendar_fields_of_julian_date(double jd) {
  CalendarFields f;
  set_date_of_day_number(checked_day_number(jd), f);
  set_time_of_day(jd, f);
  skip_missing_second(jd, f);
  return f;
}

void JulianDateConverter::set_date(double jd, CalendarFields& f) {
  const int64_t z = checked_day_number(jd);
  if (z != day_number_) {
    set_date_of_day_number(z, date_);
    day_number_ = z;
  }
  f.year = date_.year;
  f.month = date_.month;
  f.day = date_.day;
}

CalendarFields JulianDateConverter::operator()(double jd) {
  CalendarFields f;
  set_date(jd, f);
  set_time_of_day(jd, f);
  skip_missing_second(jd, f);
  return f;
}

void JulianDateConverter::convert(const double* jd, size_t count, CalendarFields* fields) {
  for (size_t i = 0; i < count; ++i) set_date(jd[i], fields[i]);
  detail::set_times_of_day(jd, count, fields);
  for (size_t i = 0; i < count; ++i) skip_missing_second(jd[i], fields[i]);
}

bool has_calendar_fields(double jd) {
  if (!std::isfinite(jd)) return false;
  const double z_real = floor(jd + 0.5);
  return z_real >= std::numeric_limits<int32_t>::min() &&
         z_real <= std::numeric_limits<int32_t>::max();
}

DateTime jd_to_datetime(double jd) {
  const CalendarFields f = calendar_fields_of_julian_date(jd);
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

}  // namespace tempyx
