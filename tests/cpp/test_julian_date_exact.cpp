// The calendar fields of a Julian date, computed with integer floors, against
// Meeus's method written with floating-point quotients as published.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "tempyx/time/julian_date.hpp"

namespace {

using tempyx::calendar_fields_of_julian_date;
using tempyx::CalendarFields;

int64_t ifloor(double x) { return static_cast<int64_t>(std::floor(x)); }

// The method step by step, every floor taken of a double quotient.
CalendarFields meeus_reference(double jd) {
  const double z_real = std::floor(jd + 0.5);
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
  CalendarFields f;
  f.day =
      static_cast<int32_t>((jd + 0.5 - z_real) + static_cast<double>(b - d - ifloor(30.6001 * e)));
  f.month = static_cast<int32_t>(e - 1 - 12 * (e / 14));
  f.year = static_cast<int32_t>(g - 4715 - (f.month + 7) / 10);
  double s = 86400 * std::fmod(jd - std::floor(jd) + 0.5, 1);
  f.hour = static_cast<int32_t>(std::floor(s / 3600));
  s = s - 3600 * f.hour;
  f.minute = static_cast<int32_t>(std::floor(s / 60));
  s = s - 60 * f.minute;
  f.second = static_cast<int32_t>(s);
  f.nanosecond = static_cast<int32_t>((s - f.second) * 1e9);
  return f;
}

void expect_same_fields(double jd) {
  const CalendarFields a = calendar_fields_of_julian_date(jd);
  const CalendarFields r = meeus_reference(jd);
  ASSERT_TRUE(a.year == r.year && a.month == r.month && a.day == r.day && a.hour == r.hour &&
              a.minute == r.minute && a.second == r.second && a.nanosecond == r.nanosecond)
      << "jd = " << jd;
}

TEST(CalendarFieldsOfJulianDate, EveryDayNumberFromMinus4712To9999) {
  // Day numbers 0 (-4712-01-01) to 5373484 (9999-12-31), each at noon and at
  // midnight, across the Julian-Gregorian switch and every leap rule.
  for (int64_t z = 0; z <= 5373484; ++z) {
    expect_same_fields(static_cast<double>(z));
    expect_same_fields(static_cast<double>(z) - 0.5);
  }
}

TEST(CalendarFieldsOfJulianDate, RandomDatesOverTheWholeDayNumberRange) {
  std::mt19937_64 engine(2451545);
  std::uniform_real_distribution<double> everywhere(-2147483648.0, 2147483647.0);
  std::uniform_real_distribution<double> modern(2400000.5, 2500000.5);
  for (int i = 0; i < 300000; ++i) {
    expect_same_fields(everywhere(engine));
    expect_same_fields(modern(engine));
  }
  for (double jd : {-2147483648.5, -2147483648.0, 2147483646.4, -1e9, 1e9, 2299159.5, 2299160.5,
                    2299160.4999999995, 0.0, -0.0, -0.5, 1721423.5}) {
    expect_same_fields(jd);
  }
}

}  // namespace
