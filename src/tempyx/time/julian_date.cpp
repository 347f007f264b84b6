#include "tempyx/time/julian_date.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/platform/clock_times.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

using detail::floor_div;

namespace {

// std::floor(x) bit for bit (a negative zero too), inline: below 2^52 the
// conversion to int64 truncates exactly, and one step down corrects a
// negative fraction.  Larger, infinite and NaN values go to std::floor.
double floor_exact(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::floor(x);
  const double truncated = static_cast<double>(static_cast<int64_t>(x));
  if (truncated == x) return x;
  return truncated > x ? truncated - 1 : truncated;
}

}  // namespace

namespace {

// The day number floor(jd + 0.5) of a Julian date, checked: throws
// std::invalid_argument when jd is not finite or the day number does not fit a
// signed 32-bit integer.
int64_t checked_day_number(double jd) {
  if (!std::isfinite(jd)) {
    throw std::invalid_argument("jd_to_datetime: Julian date is not finite");
  }
  const double z_real = floor_exact(jd + 0.5);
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

// Hour, minute, second and nanosecond of finite jd (the rest unwritten).
void set_time_of_day(double jd, CalendarFields& f) {
  // fmod(x, 1) of x = jd - floor(jd) + 0.5 in [0.5, 1.5]: x - 1 is exact there.
  const double since_midnight = jd - floor_exact(jd) + 0.5;
  const double day_fraction = since_midnight < 1 ? since_midnight : since_midnight - 1;
  double s = 86400 * day_fraction;
  f.hour = static_cast<int32_t>(floor_exact(s / 3600));
  s = s - 3600 * f.hour;
  f.minute = static_cast<int32_t>(floor_exact(s / 60));
  s = s - 60 * f.minute;
  f.second = static_cast<int32_t>(s);
  f.nanosecond = static_cast<int32_t>((s - f.second) * 1e9);
}

// set_time_of_day of four Julian dates, through the platform's vector form
// where the CPU has one (bit for bit the same fields), else one by one.
void set_times_of_day(const double* jd, CalendarFields* f) {
  const double dates[platform::LANES] = {jd[0], jd[1], jd[2], jd[3]};
  platform::ClockTimes4 times;
  if (!platform::clock_times4(dates, times)) {
    for (int j = 0; j < 4; ++j) set_time_of_day(jd[j], f[j]);
    return;
  }
  for (int j = 0; j < 4; ++j) {
    f[j].hour = times.hour[j];
    f[j].minute = times.minute[j];
    f[j].second = times.second[j];
    f[j].nanosecond = times.nanosecond[j];
  }
}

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
  size_t i = 0;
  for (; i + 4 <= count; i += 4) set_times_of_day(jd + i, fields + i);
  for (; i < count; ++i) set_time_of_day(jd[i], fields[i]);
  for (i = 0; i < count; ++i) skip_missing_second(jd[i], fields[i]);
}

bool has_calendar_fields(double jd) {
  if (!std::isfinite(jd)) return false;
  const double z_real = floor_exact(jd + 0.5);
  return z_real >= std::numeric_limits<int32_t>::min() &&
         z_real <= std::numeric_limits<int32_t>::max();
}

DateTime jd_to_datetime(double jd) {
  const CalendarFields f = calendar_fields_of_julian_date(jd);
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

}  // namespace tempyx
