// The integer calendar (days since 1970 <-> proleptic Gregorian dates, the
// clock of a day, the labels of datetime64 ticks and of two-part Julian
// dates) and the builders of many instants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bit_identity.hpp"
#include "tempyx/platform/math.hpp"
#include "tempyx/time/builders.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"

namespace {

using tempyx::CalendarFields;
using tempyx::civil_from_days;
using tempyx::DateTime;
using tempyx::days_from_civil;

// Each row is checked in both directions, so an error in one conversion cannot hide behind the
// same error in the other. Neighbouring rows pin the leap rule: 2000-02-29 and 2000-03-01 are days
// 11016 and 11017, while 1900-03-01 is -25508, 59 days after 1900-01-01, which leaves no room for
// a February 29.
TEST(Calendar, KnownDays) {
  struct Case {
    int64_t year;
    int32_t month;
    int32_t day;
    int64_t days;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},        {1969, 12, 31, -1},        {2000, 1, 1, 10957},
      {2000, 2, 29, 11016},   {2000, 3, 1, 11017},       {1900, 3, 1, -25508},
      {1600, 2, 29, -135081}, {-4713, 11, 24, -2440588},  // Julian day number 0 at noon
      {2262, 4, 11, 106751},  {1677, 9, 21, -106752},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days) << c.year << "-" << c.month;
    const tempyx::CivilDate date = civil_from_days(c.days);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
  }
}

// Every day of 1.6 million from -2400 to 6400 round-trips, one day after
// another, and agrees with the Julian day part that the set-up forms from
// the same fields (an independent formula; negative century years without a
// leap day included).
TEST(Calendar, EveryDayRoundTripsAndAgreesWithTheJulianDayPart) {
  // Starts one day before the loop, so that its first date also has a predecessor to be compared
  // with.
  tempyx::CivilDate previous = civil_from_days(-800001);
  for (int64_t days = -800000; days <= 800000; ++days) {
    const tempyx::CivilDate date = civil_from_days(days);
    ASSERT_EQ(days_from_civil(date.year, date.month, date.day), days);
    // The round trip alone would accept two functions that invert each other yet order the dates
    // wrongly. The step from the previous date rules that out: either the day rises by one within
    // the month, or a new month begins at day 1, with January following December of the year
    // before.
    const bool next_day = date.day == previous.day + 1 && date.month == previous.month;
    const bool next_month =
        date.day == 1 &&
        (date.month == previous.month + 1 ||
         (date.month == 1 && previous.month == 12 && date.year == previous.year + 1));
    ASSERT_TRUE(next_day || next_month) << days;
    previous = date;
    // The years here run from about -220 to 4160, so the narrowing to int32_t loses nothing.
    const DateTime t(DateTime::FieldsOnly{}, static_cast<int32_t>(date.year), date.month, date.day,
                     0, 0, 0, 0);
    // Whole and half days of this size are exact in a double, so the difference is compared
    // without a tolerance.
    ASSERT_EQ(tempyx::detail::julian_day_part(t) - tempyx::JD_UNIX_EPOCH,
              static_cast<double>(days));
  }
}

TEST(Calendar, DayIsLinearAndYearsFarOutRoundTrip) {
  // A day outside its month counts on from the month's start: January 32 is February 1, and day 0
  // of March is the last of February, the 29th in 2024.
  EXPECT_EQ(days_from_civil(2024, 1, 32), days_from_civil(2024, 2, 1));
  EXPECT_EQ(days_from_civil(2024, 3, 0), days_from_civil(2024, 2, 29));
  // The years cover the change of sign around 0, both ends of int32_t, and 2^40 either way, which
  // holds the year to 64 bits in both directions of the conversion.
  for (int64_t year : {int64_t{INT32_MIN}, int64_t{-1}, int64_t{0}, int64_t{INT32_MAX},
                       int64_t{1} << 40, -(int64_t{1} << 40)}) {
    for (int32_t month : {1, 2, 3, 12}) {
      // Day 28 exists in all months, so the date comes back unchanged, with no carry into the next
      // month.
      const int64_t days = days_from_civil(year, month, 28);
      const tempyx::CivilDate date = civil_from_days(days);
      EXPECT_EQ(date.year, year);
      EXPECT_EQ(date.month, month);
      EXPECT_EQ(date.day, 28);
    }
  }
}

TEST(Calendar, ClockOfDayAndYearLimits) {
  const CalendarFields last = tempyx::clock_of_day(tempyx::NANOSECONDS_PER_DAY - 1);
  EXPECT_EQ(last.hour, 23);
  EXPECT_EQ(last.minute, 59);
  EXPECT_EQ(last.second, 59);
  EXPECT_EQ(last.nanosecond, 999999999);
  // 3723 s is 3600 + 2 * 60 + 3, hence 01:02:03, and the remaining 5 ns must survive the division
  // into seconds.
  const CalendarFields some = tempyx::clock_of_day(3723000000005);
  EXPECT_EQ(some.hour, 1);
  EXPECT_EQ(some.minute, 2);
  EXPECT_EQ(some.second, 3);
  EXPECT_EQ(some.nanosecond, 5);

  // The day count reaches past the years that CalendarFields can hold, so calendar_fields_of
  // reports by its result whether the year fits. December 32 of year INT32_MAX is January 1 of the
  // year after, and January 0 of year INT32_MIN is December 31 of the year before: one day past
  // either end must be refused.
  CalendarFields f{};
  EXPECT_TRUE(tempyx::calendar_fields_of(days_from_civil(INT32_MAX, 12, 31), 0, f));
  EXPECT_EQ(f.year, INT32_MAX);
  EXPECT_FALSE(tempyx::calendar_fields_of(days_from_civil(INT32_MAX, 12, 32), 0, f));
  EXPECT_TRUE(tempyx::calendar_fields_of(days_from_civil(INT32_MIN, 1, 1), 5, f));
  EXPECT_EQ(f.year, INT32_MIN);
  EXPECT_EQ(f.nanosecond, 5);
  EXPECT_FALSE(tempyx::calendar_fields_of(days_from_civil(INT32_MIN, 1, 0), 0, f));
}

// Many instants built together equal each built alone, carries and
// negative fields included.
TEST(InstantsOfFields, EachEqualsTheInstantBuiltAlone) {
  // The seed is fixed, so a failing index can be reproduced with the same standard library.
  std::mt19937_64 random(7);
  // Month to nanosecond are drawn from beyond both ends of their usual ranges, so carries run
  // upwards and downwards and can chain: 2000000000 ns alone moves the second by two.
  std::uniform_int_distribution<int32_t> year(1600, 2600), month(-9, 14), day(-40, 70),
      hour(-30, 50), minute(-100, 130), second(-100, 130), nanosecond(-2000000000, 2000000000);
  std::vector<CalendarFields> fields(3000);
  for (CalendarFields& f : fields) {
    // A braced list is evaluated from left to right, so the draws are taken in the order of the
    // fields.
    f = {year(random),   month(random),  day(random),       hour(random),
         minute(random), second(random), nanosecond(random)};
  }
  // Set by hand, because random fields would hardly hit the second inserted at the end of 2016,
  // when TAI - UTC goes from 36 to 37 s.
  fields[10] = {2016, 12, 31, 23, 59, 60, 0};
  const tempyx::DateTimeArray built = tempyx::instants_of_fields(fields.data(), fields.size());
  ASSERT_EQ(built.datetimes.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const CalendarFields& f = fields[i];
    const DateTime alone(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
    ASSERT_EQ(tempyx::testing::differing_fields(built.datetimes[i], alone), "") << i;
  }
  // A count of zero is valid and gives an empty array.
  EXPECT_EQ(tempyx::instants_of_fields(fields.data(), 0).datetimes.size(), 0u);
}

TEST(InstantsOfFields, ACarryOutOfRangeNamesItsPosition) {
  std::vector<CalendarFields> fields(700, CalendarFields{2020, 1, 1, 0, 0, 0, 0});
  // INT32_MAX is itself a valid day. It is hour 24 that carries one more day into it and
  // overflows, so the error arises during the carry and not from a field as given.
  fields[517] = {2020, 1, INT32_MAX, 24, 0, 0, 0};
  try {
    tempyx::instants_of_fields(fields.data(), fields.size());
    // Reached only if nothing was thrown. An exception of another type is not caught here and
    // fails the test as well.
    FAIL() << "no error";
  } catch (const std::overflow_error& e) {
    EXPECT_EQ(std::string(e.what()), "element 517: day overflows the signed 32-bit range");
  }
}

// The callback is a plain function without arguments, so it has nowhere to count but in a variable
// at namespace scope. A test must reset it before use.
int polls = 0;
void count_poll() { ++polls; }

TEST(InstantsOfFields, PollsAboutEveryPollInterval) {
  // The length follows the interval, so the expected ten polls hold whatever value POLL_INTERVAL
  // has.
  std::vector<CalendarFields> fields(10 * tempyx::POLL_INTERVAL,
                                     CalendarFields{2020, 1, 1, 0, 0, 0, 0});
  polls = 0;
  tempyx::instants_of_fields(fields.data(), fields.size(), &count_poll);
  EXPECT_EQ(polls, 10);
}

using tempyx::DayAndNanosecond;
using tempyx::NANOSECONDS_PER_DAY;
using tempyx::TickBase;
using tempyx::TickUnit;

// Wraps the call that returns its label through a reference, so tests can use the label as a
// value. It starts at nanosecond -1, which no valid label has, so an untouched result stands out.
// EXPECT is needed because ASSERT returns without a value and cannot be used in a function that
// returns one.
DayAndNanosecond label_of_ticks(int64_t ticks, TickUnit unit) {
  DayAndNanosecond label{-1, -1};
  EXPECT_TRUE(tempyx::label_of_ticks(ticks, unit, label)) << ticks;
  return label;
}

TEST(LabelOfTicks, EveryUnitAndMultiple) {
  constexpr int64_t S = tempyx::NANOSECONDS_PER_SECOND;
  struct Case {
    int64_t ticks;
    TickUnit unit;
    int64_t days;
    int64_t nanosecond_of_day;
  };
  // Labels round down to the day, so that the nanosecond of the day stays non-negative even before
  // 1970. One tick of -25 hours is therefore day -2 at 23h (-48 + 23), not day -1 at -1h. Years
  // and months go through the calendar instead of a fixed length: -7 ticks of two months are 14
  // months, here 426 days.
  const Case cases[] = {
      {30, {TickBase::year, 1}, 10957, 0},  // 2000-01-01
      {-1970, {TickBase::year, 1}, -719528, 0},
      {-1, {TickBase::month, 1}, -31, 0},   // 1969-12-01
      {-7, {TickBase::month, 2}, -426, 0},  // 14 months before: 1968-11-01
      {-1, {TickBase::week, 1}, -7, 0},
      {3, {TickBase::week, 2}, 42, 0},
      {-1, {TickBase::day, 1}, -1, 0},
      {-1, {TickBase::hour, 1}, -1, 23 * 3600 * S},
      {1, {TickBase::hour, 25}, 1, 3600 * S},
      {-1, {TickBase::hour, 25}, -2, 23 * 3600 * S},
      {-1, {TickBase::minute, 1}, -1, NANOSECONDS_PER_DAY - 60 * S},
      {-1, {TickBase::second, 10}, -1, NANOSECONDS_PER_DAY - 10 * S},
      {86401, {TickBase::second, 1}, 1, S},
      {-1, {TickBase::millisecond, 1}, -1, NANOSECONDS_PER_DAY - 1000000},
      {-1, {TickBase::microsecond, 1}, -1, NANOSECONDS_PER_DAY - 1000},
      {-1, {TickBase::nanosecond, 1}, -1, NANOSECONDS_PER_DAY - 1},
      {INT64_MAX, {TickBase::nanosecond, 1}, 106751, 85636854775807},     // 2262-04-11
      {INT64_MIN + 1, {TickBase::nanosecond, 1}, -106752, 763145224193},  // 1677-09-21
      {INT64_MIN, {TickBase::nanosecond, 1}, -106752, 763145224192},
      {INT64_MAX, {TickBase::second, 1}, INT64_MAX / 86400, INT64_MAX % 86400 * S},
      {INT64_MIN, {TickBase::microsecond, 1}, -106751992, 71945224192000},
  };
  for (const Case& c : cases) {
    const DayAndNanosecond label = label_of_ticks(c.ticks, c.unit);
    EXPECT_EQ(label.days, c.days) << c.ticks << " of base " << static_cast<int>(c.unit.base);
    EXPECT_EQ(label.nanosecond_of_day, c.nanosecond_of_day) << c.ticks;
  }
}

// A tick of nanoseconds too many to multiply in 64 bits: days * 86400e9 +
// nanoseconds equals ticks * tick length modulo 2^64 and within a day of
// the double estimate, which together pin the exact product.
TEST(LabelOfTicks, LongTicksAreMultipliedExactly) {
  std::mt19937_64 random(11);
  // The two arrays run in parallel: base_ns[k] is the length of bases[k] in nanoseconds, so their
  // order must stay the same.
  const TickBase bases[] = {TickBase::hour,        TickBase::minute,      TickBase::second,
                            TickBase::millisecond, TickBase::microsecond, TickBase::nanosecond};
  const int64_t base_ns[] = {3600000000000, 60000000000, 1000000000, 1000000, 1000, 1};
  for (int k = 0; k < 6; ++k) {
    for (int trial = 0; trial < 2000; ++trial) {
      const int64_t multiple = 1 + static_cast<int64_t>(random() % 2000000000);
      const double tick_ns = static_cast<double>(multiple) * static_cast<double>(base_ns[k]);
      // Shifting by 1 to 63 bits clears the sign bit and spreads the counts over all magnitudes,
      // where unshifted numbers would nearly all be huge and their labels mostly refused. The sign
      // is drawn separately.
      const int64_t ticks =
          static_cast<int64_t>(random() >> (1 + random() % 63)) * (random() % 2 ? 1 : -1);
      DayAndNanosecond label{};
      const double days_estimate =
          static_cast<double>(ticks) * tick_ns / static_cast<double>(NANOSECONDS_PER_DAY);
      const bool fits = tempyx::label_of_ticks(ticks, {bases[k], multiple}, label);
      // Checked in both directions: a label below the bound must be given, and one at or above it
      // must be refused.
      ASSERT_EQ(fits, std::fabs(days_estimate) < 0x1p50 - 2)
          << ticks << " x " << multiple << " of base " << k;
      if (!fits) continue;
      ASSERT_GE(label.nanosecond_of_day, 0);
      ASSERT_LT(label.nanosecond_of_day, NANOSECONDS_PER_DAY);
      // Unsigned arithmetic, because it wraps modulo 2^64 by definition, while signed overflow is
      // undefined.
      const uint64_t wrapped =
          static_cast<uint64_t>(label.days) * static_cast<uint64_t>(NANOSECONDS_PER_DAY) +
          static_cast<uint64_t>(label.nanosecond_of_day);
      ASSERT_EQ(wrapped, static_cast<uint64_t>(ticks) * static_cast<uint64_t>(multiple) *
                             static_cast<uint64_t>(base_ns[k]))
          << ticks;
      // Products that agree modulo 2^64 ns may still differ by multiples of about 213504 days. The
      // tolerance, one day plus the rounding of the estimate, grows to little more than two days
      // near 2^50, so just one candidate remains.
      ASSERT_LE(std::fabs(static_cast<double>(label.days) - days_estimate),
                1 + std::fabs(days_estimate) * 1e-15)
          << ticks;
    }
  }
}

TEST(LabelOfTicks, RefusesLabelsBeyondTheLimitAndMultiplesBelowOne) {
  DayAndNanosecond label{};
  EXPECT_FALSE(tempyx::label_of_ticks(INT64_MAX, {TickBase::day, 1}, label));
  EXPECT_FALSE(tempyx::label_of_ticks(INT64_MIN, {TickBase::year, 1}, label));
  // The multiple alone can push a label out of range, and the product of count and multiple does
  // not fit 64 bits here. It must be refused and not wrapped into a plausible date.
  EXPECT_FALSE(tempyx::label_of_ticks(INT64_MAX, {TickBase::month, INT32_MAX}, label));
  EXPECT_FALSE(tempyx::label_of_ticks(INT64_MAX, {TickBase::hour, INT32_MAX}, label));
  EXPECT_FALSE(tempyx::label_of_ticks(1, {TickBase::second, 0}, label));
  // The limit itself is still accepted; one day more is refused.
  EXPECT_TRUE(tempyx::label_of_ticks(tempyx::LABEL_DAYS_LIMIT, {TickBase::day, 1}, label));
  EXPECT_FALSE(tempyx::label_of_ticks(tempyx::LABEL_DAYS_LIMIT + 1, {TickBase::day, 1}, label));
  // The product overflows 64 bits, yet it is only about 2.3e14 days and so has a label. Refusal
  // depends on the resulting day, not on the size of the product.
  EXPECT_TRUE(tempyx::label_of_ticks(INT64_MAX, {TickBase::nanosecond, INT32_MAX}, label));
}

// The counterpart of the label_of_ticks helper for two-part dates, with the same impossible
// starting label and the same need for EXPECT.
DayAndNanosecond label_of_julian_date(double jd1, double jd2) {
  DayAndNanosecond label{-1, -1};
  EXPECT_TRUE(tempyx::label_of_julian_date(jd1, jd2, label)) << jd1 << " + " << jd2;
  return label;
}

TEST(LabelOfJulianDate, KnownDatesTiesAndCancellation) {
  // Julian days begin at noon, so a whole Julian date such as 2451545.0 falls on 12h, and one
  // ending in .5 on midnight.
  constexpr int64_t NOON = NANOSECONDS_PER_DAY / 2;
  struct Case {
    double jd1;
    double jd2;
    int64_t days;
    int64_t nanosecond_of_day;
  };
  // The tiny second parts show that the two parts may not simply be added in one double: 1e-30
  // would vanish, but it decides a tie, turning 1977539062.5 ns from 1977539062 into 1977539063.
  // Large parts that cancel leave Julian date 0, noon of day -2440588, so size matters for the sum
  // and not for each part.
  const Case cases[] = {
      {2440587.5, 0.0, 0, 0},
      {2451545.0, 0.0, 10957, NOON},
      {0.0, 2451545.0, 10957, NOON},
      // 2^-17 day is 659179687.5 ns: ties go to the even count, either way.
      {2451545.0, 0x1p-17, 10957, NOON + 659179688},
      {2451545.0, 3 * 0x1p-17, 10957, NOON + 1977539062},
      {2451545.0 + 3 * 0x1p-17, 1e-30, 10957, NOON + 1977539063},
      {2451545.0 + 3 * 0x1p-17, -1e-300, 10957, NOON + 1977539062},
      {2451545.0, -0x1p-17, 10957, NOON - 659179688},
      // The last nanosecond of a day, and what rounds past it.
      {2451545.5, -1.0 / NANOSECONDS_PER_DAY, 10957, NANOSECONDS_PER_DAY - 1},
      {2451545.5, -1e-16, 10958, 0},
      {2451545.5, 1e-16, 10958, 0},
      // Parts that cancel exactly, and parts below every other bit.
      {0x1p70, -0x1p70, -2440588, NOON},
      {-1e300, 1e300 + 0.0, -2440588, NOON},
      {5e-324, 0.0, -2440588, NOON},
      {-5e-324, 0.0, -2440588, NOON},
      {0.0, -0.0, -2440588, NOON},
      // Before the Gregorian reform, read in the proleptic Gregorian calendar.
      {2299160.5, 0.0, tempyx::days_from_civil(1582, 10, 15), 0},
      {2299159.5, 0.0, tempyx::days_from_civil(1582, 10, 14), 0},
  };
  for (const Case& c : cases) {
    const DayAndNanosecond label = label_of_julian_date(c.jd1, c.jd2);
    EXPECT_EQ(label.days, c.days) << c.jd1 << " + " << c.jd2;
    EXPECT_EQ(label.nanosecond_of_day, c.nanosecond_of_day) << c.jd1 << " + " << c.jd2;
  }
  DayAndNanosecond label{};
  // Each value is refused in either position, since the parts are interchangeable.
  const double refused[] = {NAN, INFINITY, -INFINITY, 0x1p40, -0x1p40, 1e300};
  for (double jd : refused) {
    EXPECT_FALSE(tempyx::label_of_julian_date(jd, 0.0, label)) << jd;
    EXPECT_FALSE(tempyx::label_of_julian_date(0.0, jd, label)) << jd;
  }
  // Both parts are finite, but their sum overflows to infinity.
  EXPECT_FALSE(tempyx::label_of_julian_date(1.7e308, 1.7e308, label));
  EXPECT_TRUE(tempyx::label_of_julian_date(0x1p40 - 1, 0.0, label));
}

// Every (day, nanosecond) label written as 2440587.5 + day and the double
// nearest to nanosecond / 86400e9 (within 0.005 ns of it) comes back, with
// the parts either way round.
TEST(LabelOfJulianDate, TwoPartsResolveEveryNanosecond) {
  std::mt19937_64 random(13);
  std::uniform_int_distribution<int64_t> day(-800000000000, 800000000000);
  std::uniform_int_distribution<int64_t> nanosecond(0, NANOSECONDS_PER_DAY - 1);
  // TEMPYX_TEST_SCALE divides the number of trials, so a larger value gives a shorter run.
  for (int trial = 0; trial < 200000 / TEMPYX_TEST_SCALE; ++trial) {
    // Odd trials range over the whole span, which stays below the refused 2^40 days. Even trials
    // keep to within 200000 days of 1970 on both sides, as the remainder takes the sign of the
    // number drawn.
    const int64_t d = trial % 2 ? day(random) : day(random) % 200000;
    const int64_t n = nanosecond(random);
    // Exact: even 8e11 days with a half takes about 41 bits. The rounding is thus confined to the
    // fraction.
    const double whole = 2440587.5 + static_cast<double>(d);
    const double fraction = static_cast<double>(n) / static_cast<double>(NANOSECONDS_PER_DAY);
    for (const DayAndNanosecond& label :
         {label_of_julian_date(whole, fraction), label_of_julian_date(fraction, whole)}) {
      ASSERT_EQ(label.days, d) << whole << " + " << fraction;
      ASSERT_EQ(label.nanosecond_of_day, n) << whole << " + " << fraction;
    }
  }
}

// Julian dates within a hundredth of a nanosecond of a half nanosecond round
// by their exact value: the double nearest (n + 1/2) / 86400e9 days lies
// above or below n + 1/2 nanoseconds by its rounding, which the exact
// product (p + e, Dekker) tells.
TEST(LabelOfJulianDate, NearHalfNanosecondsRoundByTheExactValue) {
  std::mt19937_64 random(23);
  std::uniform_int_distribution<int64_t> day(-2000000, 2000000);
  std::uniform_int_distribution<int64_t> nanosecond(0, NANOSECONDS_PER_DAY - 1);
  constexpr auto DAY = static_cast<double>(NANOSECONDS_PER_DAY);
  // Count the roundings to each side, so that the test fails if the draws ever stop exercising one
  // of them. An exact tie is counted as below.
  int above = 0;
  int below = 0;
  for (int trial = 0; trial < 100000 / TEMPYX_TEST_SCALE; ++trial) {
    const int64_t d = day(random);
    const int64_t n = nanosecond(random);
    const double half = static_cast<double>(n) + 0.5;
    const double fraction = half / DAY;
    double p, e;
    tempyx::platform::two_product<false>(fraction, DAY, p, e);
    const double offset = (p - half) + e;  // p - half is exact
    // Above the half rounds up, and an exact tie goes to the even count: 3.5 becomes 4, and 4.5
    // becomes 4. The parity of n is that of the whole count, because a day has an even number of
    // nanoseconds.
    int64_t expected = n + (offset > 0 || (offset == 0 && n % 2 == 1) ? 1 : 0);
    int64_t expected_day = d;
    // Rounding up from the last nanosecond gives midnight of the next day, as a label's nanosecond
    // stays below NANOSECONDS_PER_DAY.
    if (expected == NANOSECONDS_PER_DAY) {
      expected = 0;
      ++expected_day;
    }
    (offset > 0 ? above : below) += 1;
    const double whole = 2440587.5 + static_cast<double>(d);
    for (const DayAndNanosecond& label :
         {label_of_julian_date(whole, fraction), label_of_julian_date(fraction, whole)}) {
      ASSERT_EQ(label.days, expected_day) << whole << " + " << fraction;
      ASSERT_EQ(label.nanosecond_of_day, expected) << whole << " + " << fraction;
    }
  }
  EXPECT_GT(above, 1000 / TEMPYX_TEST_SCALE);
  EXPECT_GT(below, 1000 / TEMPYX_TEST_SCALE);
}

// Builds the reference values through the DateTime constructor, one instant at a time, for
// comparison with the array builders.
std::vector<DateTime> built_alone(const std::vector<CalendarFields>& fields) {
  std::vector<DateTime> instants;
  for (const CalendarFields& f : fields) {
    instants.emplace_back(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
  }
  return instants;
}

// The sizes are compared first, so the loop cannot index past the built array. A failed ASSERT
// leaves this helper but not the test that called it.
void expect_same_instants(const tempyx::DateTimeArray& built, const std::vector<DateTime>& alone) {
  ASSERT_EQ(built.datetimes.size(), alone.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    ASSERT_EQ(tempyx::testing::differing_fields(built.datetimes[i], alone[i]), "") << i;
  }
}

TEST(InstantsOfTicks, EachIsTheInstantOfItsLabel) {
  std::mt19937_64 random(17);
  std::uniform_int_distribution<int64_t> ns(-9000000000000000000, 9000000000000000000);
  std::vector<int64_t> ticks(1000);
  std::vector<CalendarFields> fields;
  for (int64_t& t : ticks) {
    t = ns(random);
    CalendarFields f{};
    // The expected instant takes the long way round: tick to label, label to calendar fields,
    // fields to a DateTime built alone.
    const DayAndNanosecond label = label_of_ticks(t, {TickBase::nanosecond, 1});
    ASSERT_TRUE(tempyx::calendar_fields_of(label.days, label.nanosecond_of_day, f));
    fields.push_back(f);
  }
  expect_same_instants(
      tempyx::instants_of_ticks(ticks.data(), ticks.size(), {TickBase::nanosecond, 1}),
      built_alone(fields));
  // Years: the first and the last an instant holds.
  const int64_t years[] = {2147483647 - 1970, -2147483648LL - 1970};
  expect_same_instants(tempyx::instants_of_ticks(years, 2, {TickBase::year, 1}),
                       built_alone({{INT32_MAX, 1, 1, 0, 0, 0, 0}, {INT32_MIN, 1, 1, 0, 0, 0, 0}}));
}

// Turns an exception into its text, and a missing one into "no error", so that a test can compare
// the whole message and a call that wrongly succeeds fails the comparison.
template <typename Call>
std::string error_of(Call call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

TEST(InstantsOfTicks, RefusesNaTAndYearsOutsideInt32ByPosition) {
  std::vector<int64_t> ticks(600, 0);
  // Two elements are NaT, and the message must name the earlier one.
  ticks[300] = tempyx::NOT_A_TIME;
  ticks[500] = tempyx::NOT_A_TIME;
  const TickUnit seconds{TickBase::second, 1};
  EXPECT_EQ(error_of([&] { tempyx::instants_of_ticks(ticks.data(), 600, seconds); }),
            "element 300 is NaT");
  // Element 500 is still NaT, so this also shows that the earliest bad element is reported,
  // whatever is wrong with it.
  ticks[300] = 2147483648LL - 1970;  // the first year past int32
  EXPECT_EQ(error_of([&] {
              tempyx::instants_of_ticks(ticks.data(), 600, {TickBase::year, 1}, nullptr,
                                        "from_datetime64");
            }),
            "from_datetime64: element 300 lies outside the years of an instant (-2147483648 to "
            "2147483647)");
  // A bad multiple concerns the whole call, so the message names no element.
  EXPECT_EQ(error_of([&] {
              tempyx::instants_of_ticks(ticks.data(), 1, {TickBase::day, 0});
            }),
            "the unit's multiple must be 1 or more (got 0)");
}

TEST(InstantsOfJulianDates, EachIsTheInstantOfItsNearestNanosecond) {
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> whole(-1e6, 5e6), part(-1, 1);
  std::vector<double> jd1(1000), jd2(1000);
  std::vector<CalendarFields> fields;
  for (size_t i = 0; i < jd1.size(); ++i) {
    // Whole days at 0h, so the second part alone carries the time of day, up to a day either way.
    jd1[i] = std::floor(whole(random)) + 0.5;
    jd2[i] = part(random);
    const DayAndNanosecond label = label_of_julian_date(jd1[i], jd2[i]);
    CalendarFields f{};
    ASSERT_TRUE(tempyx::calendar_fields_of(label.days, label.nanosecond_of_day, f));
    fields.push_back(f);
  }
  expect_same_instants(
      tempyx::instants_of_julian_dates({jd1.data(), 1}, {jd2.data(), 1}, jd1.size()),
      built_alone(fields));
  // A scalar second part, broadcast: whole days after 0h.
  const double zero = 0.0;
  std::vector<CalendarFields> midnights;
  for (int i = 0; i < 2; ++i) {
    CalendarFields f{};
    // Both numbers end in .5, so their difference is a whole number and the cast drops nothing.
    ASSERT_TRUE(tempyx::calendar_fields_of(static_cast<int64_t>(jd1[i] - 2440587.5), 0, f));
    midnights.push_back(f);
  }
  // The second number of each pair is the step between elements: 1 walks through the array, 0
  // reads the same value for each instant.
  expect_same_instants(tempyx::instants_of_julian_dates({jd1.data(), 1}, {&zero, 0}, 2),
                       built_alone(midnights));
}

TEST(InstantsOfJulianDates, RefusesNonFiniteAndFarDatesByPosition) {
  std::vector<double> jd(300, 2451545.0);
  jd[7] = NAN;
  const double zero = 0.0;
  EXPECT_EQ(error_of([&] {
              tempyx::instants_of_julian_dates({jd.data(), 1}, {&zero, 0}, 300, nullptr, "from_jd");
            }),
            "from_jd: element 7 is not finite (jd1 nan, jd2 0)");
  // 1e12 days is below the 2^40 that label_of_julian_date refuses, so a label exists. Its year,
  // about 2.7 billion, does not fit int32_t, and the refusal comes from there.
  jd[7] = 1e12;
  EXPECT_EQ(error_of([&] {
              tempyx::instants_of_julian_dates({jd.data(), 1}, {&zero, 0}, 300);
            }),
            "element 7 lies outside the years of an instant (jd1 1000000000000, jd2 0)");
}

TEST(InstantsOfFieldColumns, BroadcastColumnsGiveTheInstantsBuiltAlone) {
  const int32_t years[] = {2016, 2020, -100};
  const int32_t one = 1, december = 12, zero = 0;
  const int32_t days[] = {31, 32, 29};
  // Values that need carries in both directions: -1 borrows from the minute, and 2000000000 s runs
  // on for more than 23148 days.
  const int32_t seconds[] = {60, -1, 2000000000};
  // The columns stand in the order year, month, day, hour, minute, second, nanosecond. Those with
  // step 0 point at a single value shared by the three instants.
  tempyx::FieldColumns columns{{years, 1}, {&december, 0}, {days, 1}, {&one, 0},
                               {&zero, 0}, {seconds, 1},   {&zero, 0}};
  expect_same_instants(tempyx::instants_of_field_columns(columns, 3),
                       built_alone({{2016, 12, 31, 1, 0, 60, 0},
                                    {2020, 12, 32, 1, 0, -1, 0},
                                    {-100, 12, 29, 1, 0, 2000000000, 0}}));
  const int32_t big_day = INT32_MAX;
  const int32_t hour_24 = 24;
  // Broadcast, the overflowing day and hour apply to all three instants, so the first one, element
  // 0, is named.
  columns.day = {&big_day, 0};
  columns.hour = {&hour_24, 0};
  EXPECT_EQ(
      error_of([&] { tempyx::instants_of_field_columns(columns, 3, nullptr, "from_fields"); }),
      "from_fields: element 0: day overflows the signed 32-bit range");
}

}  // namespace
