// The integer calendar (days since 1970 <-> proleptic Gregorian dates, the
// clock of a day) and the builder of many instants from their fields.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bit_identity.hpp"
#include "tempyx/time/builders.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"

namespace {

using tempyx::CalendarFields;
using tempyx::civil_from_days;
using tempyx::DateTime;
using tempyx::days_from_civil;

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
  tempyx::CivilDate previous = civil_from_days(-800001);
  for (int64_t days = -800000; days <= 800000; ++days) {
    const tempyx::CivilDate date = civil_from_days(days);
    ASSERT_EQ(days_from_civil(date.year, date.month, date.day), days);
    const bool next_day = date.day == previous.day + 1 && date.month == previous.month;
    const bool next_month =
        date.day == 1 &&
        (date.month == previous.month + 1 ||
         (date.month == 1 && previous.month == 12 && date.year == previous.year + 1));
    ASSERT_TRUE(next_day || next_month) << days;
    previous = date;
    const DateTime t(DateTime::FieldsOnly{}, static_cast<int32_t>(date.year), date.month, date.day,
                     0, 0, 0, 0);
    ASSERT_EQ(tempyx::detail::julian_day_part(t) - tempyx::JD_UNIX_EPOCH,
              static_cast<double>(days));
  }
}

TEST(Calendar, DayIsLinearAndYearsFarOutRoundTrip) {
  EXPECT_EQ(days_from_civil(2024, 1, 32), days_from_civil(2024, 2, 1));
  EXPECT_EQ(days_from_civil(2024, 3, 0), days_from_civil(2024, 2, 29));
  for (int64_t year : {int64_t{INT32_MIN}, int64_t{-1}, int64_t{0}, int64_t{INT32_MAX},
                       int64_t{1} << 40, -(int64_t{1} << 40)}) {
    for (int32_t month : {1, 2, 3, 12}) {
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
  const CalendarFields some = tempyx::clock_of_day(3723000000005);
  EXPECT_EQ(some.hour, 1);
  EXPECT_EQ(some.minute, 2);
  EXPECT_EQ(some.second, 3);
  EXPECT_EQ(some.nanosecond, 5);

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
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int32_t> year(1600, 2600), month(-9, 14), day(-40, 70),
      hour(-30, 50), minute(-100, 130), second(-100, 130), nanosecond(-2000000000, 2000000000);
  std::vector<CalendarFields> fields(3000);
  for (CalendarFields& f : fields) {
    f = {year(random),   month(random),  day(random),       hour(random),
         minute(random), second(random), nanosecond(random)};
  }
  fields[10] = {2016, 12, 31, 23, 59, 60, 0};
  const tempyx::DateTimeArray built = tempyx::instants_of_fields(fields.data(), fields.size());
  ASSERT_EQ(built.datetimes.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const CalendarFields& f = fields[i];
    const DateTime alone(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
    ASSERT_EQ(tempyx::testing::differing_fields(built.datetimes[i], alone), "") << i;
  }
  EXPECT_EQ(tempyx::instants_of_fields(fields.data(), 0).datetimes.size(), 0u);
}

TEST(InstantsOfFields, ACarryOutOfRangeNamesItsPosition) {
  std::vector<CalendarFields> fields(700, CalendarFields{2020, 1, 1, 0, 0, 0, 0});
  fields[517] = {2020, 1, INT32_MAX, 24, 0, 0, 0};
  try {
    tempyx::instants_of_fields(fields.data(), fields.size());
    FAIL() << "no error";
  } catch (const std::overflow_error& e) {
    EXPECT_EQ(std::string(e.what()), "element 517: day overflows the signed 32-bit range");
  }
}

int polls = 0;
void count_poll() { ++polls; }

TEST(InstantsOfFields, PollsAboutEveryPollInterval) {
  std::vector<CalendarFields> fields(10 * tempyx::POLL_INTERVAL,
                                     CalendarFields{2020, 1, 1, 0, 0, 0, 0});
  polls = 0;
  tempyx::instants_of_fields(fields.data(), fields.size(), &count_poll);
  EXPECT_EQ(polls, 10);
}

}  // namespace
