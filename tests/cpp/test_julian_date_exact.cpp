// The calendar fields of a Julian date, computed with integer floors, against
// Meeus's method written with floating-point quotients as published.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "tempyx/time/julian_date.hpp"

namespace {

using tempyx::calendar_fields_of_julian_date;
using tempyx::CalendarFields;

int64_t ifloor(double x) { return static_cast<int64_t>(std::floor(x)); }

// The method step by step, every floor taken of a double quotient.  The day
// is the whole day number b - d - floor(30.6001 e): the method's day with its
// fraction (jd + 0.5 - z) + (b - d - floor(30.6001 e)), truncated, except where
// that double sum rounds up to the next day (method_day_rounds_up).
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
  f.day = static_cast<int32_t>(b - d - ifloor(30.6001 * e));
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

// Whether the method's day with its fraction, as one double, rounds up to the
// day after the day number.
bool method_day_rounds_up(double jd) {
  const double z = std::floor(jd + 0.5);
  const CalendarFields f = meeus_reference(jd);
  return static_cast<int32_t>((jd + 0.5 - z) + f.day) != f.day;
}

bool same_fields(const CalendarFields& a, const CalendarFields& r) {
  return a.year == r.year && a.month == r.month && a.day == r.day && a.hour == r.hour &&
         a.minute == r.minute && a.second == r.second && a.nanosecond == r.nanosecond;
}

// One converter for every check of this file, so that the date it keeps meets
// day numbers in order, at random, and alternating either side of midnights.
tempyx::JulianDateConverter& shared_converter() {
  static tempyx::JulianDateConverter converter;
  return converter;
}

void expect_same_fields(double jd) {
  const CalendarFields a = calendar_fields_of_julian_date(jd);
  ASSERT_TRUE(same_fields(a, meeus_reference(jd))) << "jd = " << jd;
  ASSERT_TRUE(same_fields(shared_converter()(jd), a)) << "converter, jd = " << jd;
}

TEST(JulianDateConverter, ManyAtOnceEqualOneByOne) {
  // Clocks go four at a time through vector registers where the CPU has them:
  // random dates, every ulp next to midnights and whole seconds, and counts
  // that leave one to three for the one-by-one tail.
  std::mt19937_64 engine(1858);
  std::uniform_real_distribution<double> everywhere(-2147483648.0, 2147483647.0);
  std::uniform_real_distribution<double> modern(2400000.5, 2500000.5);
  std::vector<double> jds;
  for (int i = 0; i < 200000; ++i) jds.push_back(i % 2 ? everywhere(engine) : modern(engine));
  for (int k = -20; k <= 20; ++k) {
    for (double edge : {k + 0.5, 2459000.5 + k, 2459000.5 + k / 86400.0, 2459000.5 + k / 1440.0}) {
      double below = edge;
      double above = edge;
      for (int step = 0; step < 40; ++step) {
        jds.push_back(below);
        jds.push_back(above);
        below = std::nextafter(below, -HUGE_VAL);
        above = std::nextafter(above, HUGE_VAL);
      }
    }
  }
  for (size_t count : {jds.size(), size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
    std::vector<CalendarFields> fields(count);
    tempyx::JulianDateConverter convert;
    convert.convert(jds.data(), count, fields.data());
    for (size_t i = 0; i < count; ++i) {
      ASSERT_TRUE(same_fields(fields[i], calendar_fields_of_julian_date(jds[i]))) << jds[i];
    }
  }
  tempyx::JulianDateConverter convert;
  const double with_nan[5] = {2459000.0, 2459000.25, std::nan(""), 2459000.5, 2459001.0};
  CalendarFields fields[5];
  EXPECT_THROW(convert.convert(with_nan, 5, fields), std::invalid_argument);
}

TEST(JulianDateConverter, RefusesWhatTheConversionRefusesAndKeepsItsDate) {
  tempyx::JulianDateConverter convert;
  const double noon = 2459000.0;
  EXPECT_TRUE(same_fields(convert(noon), calendar_fields_of_julian_date(noon)));
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 2147483647.5, -2147483649.0}) {
    EXPECT_THROW(convert(bad), std::invalid_argument) << bad;
  }
  for (double jd : {noon + 0.25, noon - 0.75, noon + 0.25, 2147483646.4, -2147483648.5}) {
    EXPECT_TRUE(same_fields(convert(jd), calendar_fields_of_julian_date(jd))) << jd;
  }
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

// Whether f reads the date and clock that `day` (an instant of that date)
// and the given hour, minute and second give.
bool reads(const CalendarFields& f, const CalendarFields& day, int32_t hour, int32_t minute,
           int32_t second) {
  return f.year == day.year && f.month == day.month && f.day == day.day && f.hour == hour &&
         f.minute == minute && f.second == second;
}

TEST(CalendarFieldsOfJulianDate, LastInstantsBeforeAMidnightKeepTheirDay) {
  // Up to 64 ulps either side of every midnight k + 0.5 for |k| <= 300, where
  // the day fraction comes within an ulp of 1.  Each result reads either
  // 23:59:59.999... on the evening's date or 0:00:00.000... on the morning's
  // (a Julian date that rounds to the midnight, as jd + 0.5 does just below
  // 0.5).
  int rounded_up = 0;
  for (int k = -300; k <= 300; ++k) {
    const double midnight = k + 0.5;
    const CalendarFields evening = calendar_fields_of_julian_date(midnight - 0.25);
    const CalendarFields morning = calendar_fields_of_julian_date(midnight + 0.25);
    double before = midnight;
    double after = midnight;
    for (int step = 0; step < 64; ++step) {
      before = std::nextafter(before, -HUGE_VAL);
      for (double jd : {before, after}) {
        const CalendarFields f = calendar_fields_of_julian_date(jd);
        ASSERT_TRUE((jd < midnight && reads(f, evening, 23, 59, 59)) || reads(f, morning, 0, 0, 0))
            << "jd = " << jd;
        expect_same_fields(jd);
      }
      if (method_day_rounds_up(before)) ++rounded_up;
      after = std::nextafter(after, HUGE_VAL);
    }
  }
  // The method's day with its fraction as one double rounds up at 53 of these
  // Julian dates, next to 21 midnights from -15.5 to 15.5;
  // -0.5000000000000001 read as day 32 of December.
  EXPECT_EQ(rounded_up, 53);
  EXPECT_TRUE(method_day_rounds_up(-0.5000000000000001));
  const CalendarFields f = calendar_fields_of_julian_date(-0.5000000000000001);
  EXPECT_TRUE(f.year == -4713 && f.month == 12 && f.day == 31 && f.hour == 23) << f.day;
}

}  // namespace
