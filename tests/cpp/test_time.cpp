// Time-scale layer: setup of an instant, carries, calendar arithmetic, Julian
// dates, the clock, instant sequences and arrays, and the text forms.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/time/clock.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/datetime_array.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"
#include "tempyx/time/text.hpp"
#include "tempyx/time/timedelta.hpp"

namespace {

using tempyx::DateTime;
using tempyx::DateTimeArray;
using tempyx::days;
using tempyx::hours;
using tempyx::months;
using tempyx::nanoseconds;
using tempyx::seconds;
using tempyx::TimeDelta;
using tempyx::years;

// The ends of the int32 range, which the tests use to push a calendar field or a sum one step too
// far.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Adding this brings a negative sidereal angle into the range from 0 to one turn.
constexpr double kTwoPi = 6.283185307179586;
// A UTC Julian date near the present resolves about 4.7e-10 day (40 us).
constexpr double kJdTolerance = 1e-9;

// The seven calendar fields of an instant, in declaration order.
struct Fields {
  // An aggregate, so the case tables can give instants as plain brace lists. The order must stay
  // that of the DateTime constructor's arguments.
  int32_t year, month, day, hour, minute, second, nanosecond;
};

// Goes through the constructor, so clock fields beyond their range are carried here, and a carry
// that overflows throws from this call.
DateTime make(const Fields& f) {
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

::testing::AssertionResult HasFields(const DateTime& t, const Fields& f) {
  // Compares the stored fields as they stand, without bringing them to a common form: 2024-2-31
  // and 2024-3-2 name the same instant but do not match here. Tests that mean the instant compare
  // jd_utc instead.
  const Fields got{t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond};
  if (got.year == f.year && got.month == f.month && got.day == f.day && got.hour == f.hour &&
      got.minute == f.minute && got.second == f.second && got.nanosecond == f.nanosecond) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "fields are " << tempyx::to_string(t) << ", expected "
                                       << f.year << "-" << f.month << "-" << f.day << " " << f.hour
                                       << ":" << f.minute << ":" << f.second << "." << f.nanosecond;
}

::testing::AssertionResult SameDelta(const TimeDelta& a, const TimeDelta& b) {
  // Compares component by component, so 24 hours and 1 day count as different even though their
  // total seconds agree.
  if (a.years == b.years && a.months == b.months && a.days == b.days && a.hours == b.hours &&
      a.minutes == b.minutes && a.seconds == b.seconds && a.nanoseconds == b.nanoseconds) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << tempyx::to_string(a) << " differs from " << tempyx::to_string(b);
}

// --- setup -------------------------------------------------------------------

TEST(Setup, J2000InstantHasItsScalesOffsetsAndSiderealTime) {
  const DateTime t(2000, 1, 1, 12);
  // Exact comparison works for these three: the values end in a half or a whole number, which a
  // double holds without rounding.
  EXPECT_EQ(t.jd_utc, 2451545.0);
  EXPECT_EQ(t.mjd_utc, 51544.5);
  EXPECT_EQ(t.tai_minus_utc, 32.0);
  // Halfway between the Earth-orientation rows of 2000-01-01 and 2000-01-02.
  EXPECT_NEAR(t.ut1_minus_utc, 0.3550395, 1e-12);
  EXPECT_NEAR(t.px, 0.04342, 1e-12);
  EXPECT_NEAR(t.py, 0.377755, 1e-12);
  // TT is ahead of UTC by 32 + 32.184 = 64.184 s here, and 64.184 / 86400 = 0.00074287 day.
  EXPECT_NEAR(t.jd_tt, 2451545.0007428704, kJdTolerance);
  EXPECT_NEAR(t.centuries_tt, 2.0338683e-08, 1e-15);
  EXPECT_NEAR(t.gmst, 4.894987104, 1e-9);
  // ERFA eraGst94 at the same UT1 (its equation of the equinoxes uses slightly
  // different fundamental arguments, hence the looser tolerance).
  EXPECT_NEAR(t.gast, 4.894925180595345, 5e-9);
}

TEST(Setup, ScalesAreOffsetFromUtcByTheirOffsets) {
  for (const DateTime& t : {DateTime(2000, 1, 1, 12), DateTime(2020, 5, 17, 6, 30),
                            DateTime(1995, 3, 4, 23, 59, 59, 999999999)}) {
    SCOPED_TRACE(tempyx::to_string(t));
    // Near the present a Julian date moves in steps of about 40 us, so a difference of two of
    // them, turned into seconds, cannot be held to better than about 1e-4.
    EXPECT_NEAR((t.jd_ut1 - t.jd_utc) * 86400, t.ut1_minus_utc, 1e-4);
    EXPECT_NEAR((t.jd_tai - t.jd_utc) * 86400, t.tai_minus_utc, 1e-4);
    EXPECT_NEAR((t.jd_tt - t.jd_tai) * 86400, 32.184, 1e-4);
    // Modified dates are formed from mjd_utc, so they resolve finer.
    EXPECT_NEAR((t.mjd_ut1 - t.mjd_utc) * 86400, t.ut1_minus_utc, 1e-6);
    EXPECT_NEAR((t.mjd_tai - t.mjd_utc) * 86400, t.tai_minus_utc, 1e-6);
    EXPECT_NEAR((t.mjd_tt - t.mjd_tai) * 86400, 32.184, 1e-6);
    for (const auto& [jd, mjd] : {std::pair{t.jd_utc, t.mjd_utc}, std::pair{t.jd_ut1, t.mjd_ut1},
                                  std::pair{t.jd_tai, t.mjd_tai}, std::pair{t.jd_tt, t.mjd_tt}}) {
      EXPECT_NEAR(jd - 2400000.5, mjd, kJdTolerance);
    }
    // One step of jd_tt is 4.7e-10 / 36525 = 1.3e-14 century, so the tolerance is less than a
    // single step of the date.
    EXPECT_NEAR(t.centuries_tt, (t.jd_tt - 2451545.0) / 36525, 1e-14);
  }
}

TEST(Setup, LeapSecondOffsetChangesAtMidnightOfTheLeapDay) {
  struct Case {
    Fields fields;
    double tai_minus_utc;
  };
  // The 23:59:60 row is stored as day 32 of December, whose Julian date is that of 2017-01-01. The
  // offset therefore has to follow the instant, not the year and month as written.
  const Case cases[] = {
      {{2016, 12, 31, 23, 59, 59, 0}, 36},
      {{2017, 1, 1, 0, 0, 0, 0}, 37},
      {{2016, 12, 31, 23, 59, 60, 0}, 37},  // second 60 is carried into the next day
      {{1998, 12, 31, 23, 59, 59, 0}, 31},
      {{1999, 1, 1, 0, 0, 0, 0}, 32},
      {{1972, 1, 1, 0, 0, 0, 0}, 10},
      {{1960, 6, 1, 0, 0, 0, 0}, 10},  // before the table: its first offset
      {{2150, 1, 1, 0, 0, 0, 0}, 37},  // after the last leap second
  };
  for (const Case& c : cases) {
    const DateTime t = make(c.fields);
    SCOPED_TRACE(tempyx::to_string(t));
    EXPECT_EQ(t.tai_minus_utc, c.tai_minus_utc);
  }
}

TEST(Setup, EarthOrientationOutsideTheTableTakesTheNearestEndRow) {
  // The comparisons are exact because outside the table the end row is expected unchanged, with no
  // interpolation or extrapolation that could round.
  const DateTime before(1980, 1, 1);
  EXPECT_EQ(before.px, -0.13307);
  EXPECT_EQ(before.py, 0.23007);
  EXPECT_EQ(before.ut1_minus_utc, -0.438771);
  for (const DateTime& t : {DateTime(2023, 11, 30), DateTime(2030, 7, 1, 6)}) {
    SCOPED_TRACE(tempyx::to_string(t));
    EXPECT_EQ(t.px, 0.22899);
    EXPECT_EQ(t.py, 0.22597);
    EXPECT_EQ(t.ut1_minus_utc, 0.010983);
    // The sidereal time must still come out as a usable number when the Earth-orientation values
    // are held from the end row.
    EXPECT_TRUE(std::isfinite(t.gast));
  }
}

// UT1 runs on through a leap second: from 23:59:59 to the next 0h UTC labels
// one second, but two seconds of UT1 (and TAI) pass on every leap day.
TEST(Setup, Ut1RunsOnThroughEveryLeapSecond) {
  // Noon lies between two rows that differ by the leap second, about -0.408 and 0.592. Their plain
  // mean would be near 0.09, so the step has to be taken out before interpolating.
  EXPECT_NEAR(DateTime(2016, 12, 31, 12).ut1_minus_utc, -0.408239, 1e-12);
  int checked = 0;
  // Starts at 1 because a step in the offset needs a row before it to step from.
  for (int i = 1; i < tempyx::LEAP_ROWS; ++i) {
    const tempyx::CalendarFields d = tempyx::calendar_fields_of_julian_date(tempyx::vLEAP_JDS[i]);
    const DateTime after(d.year, d.month, d.day);
    const DateTime before = after - tempyx::seconds(1);
    // Before the first Earth-orientation row UT1-UTC is held constant, so it would show no jump at
    // the leap second and the sum below would come to 1 instead of 2.
    if (before.mjd_utc < tempyx::eop_first_mjd()) continue;
    SCOPED_TRACE(testing::Message() << d.year << "-" << d.month << "-" << d.day);
    // The UTC labels are 1 s apart, and the offset's jump supplies the other second. For TAI at
    // 2017-01-01 that is 1 + 37 - 36 = 2.
    const double elapsed_utc = (after.mjd_utc - before.mjd_utc) * 86400;
    EXPECT_NEAR(elapsed_utc + after.ut1_minus_utc - before.ut1_minus_utc, 2.0, 1e-4);
    EXPECT_NEAR(elapsed_utc + after.tai_minus_utc - before.tai_minus_utc, 2.0, 1e-4);
    ++checked;
  }
  // Fixes how many leap days fall within the table, so the loop cannot pass by skipping them.
  EXPECT_EQ(checked, 11);
}

// The angle is not reduced to 0..2 pi: for this date it is -4.5555949, and adding one turn gives
// 1.7275904. Code that compares sidereal angles must allow for the difference of a turn.
TEST(Setup, GmstKeepsTheSignOfItsPolynomial) {
  const DateTime t(1999, 12, 31);
  EXPECT_NEAR(t.gmst, -4.5555949, 1e-7);
  EXPECT_NEAR(t.gmst + kTwoPi, 1.7275904, 1e-7);
}

TEST(Setup, CopyKeepsAssignedFieldsAndAssignmentRecomputesNothing) {
  DateTime t(2020, 5, 17, 6, 30);
  const double gmst = t.gmst;
  // The derived values are plain fields filled in at construction. Overwriting one leaves the
  // others as they were, and the copy below must take over the overwritten values rather than
  // derive them again.
  t.jd_utc = 0.0;
  t.px = 1.5;
  EXPECT_EQ(t.gmst, gmst);
  const DateTime copy = t;
  EXPECT_EQ(copy.jd_utc, 0.0);
  EXPECT_EQ(copy.px, 1.5);
  EXPECT_EQ(copy.gmst, gmst);
}

// --- carries -------------------------------------------------------------------

TEST(Carry, ClockFieldsCarryUpwardOnlyAndTheJulianDateFollowsTheFields) {
  struct Case {
    Fields given;
    Fields stored;
    Fields same_instant;  // in-range fields naming the same instant
  };
  // In the first row 2000000000 ns become 2 s, so 59 + 2 = 61 leaves second 1 and carries a
  // minute; minute 60 and hour 24 then carry in turn, ending on day 16. Negative fields stay as
  // given, and the Julian date absorbs them: day 0 of January 2024 less 30 s is 2023-12-30
  // 23:59:30.
  const Case cases[] = {
      // nanoseconds twice into second, then second, minute and hour once each
      {{2010, 6, 15, 23, 59, 59, 2000000000}, {2010, 6, 16, 0, 0, 1, 0}, {2010, 6, 16, 0, 0, 1, 0}},
      // the leap second itself has no representation of its own
      {{2016, 12, 31, 23, 59, 60, 0}, {2016, 12, 32, 0, 0, 0, 0}, {2017, 1, 1, 0, 0, 0, 0}},
      // two days of seconds carry through minute and hour into day
      {{2020, 1, 1, 0, 0, 172800, 0}, {2020, 1, 3, 0, 0, 0, 0}, {2020, 1, 3, 0, 0, 0, 0}},
      {{2020, 1, 1, 0, 0, 0, kMax},
       {2020, 1, 1, 0, 0, 2, 147483647},
       {2020, 1, 1, 0, 0, 2, 147483647}},
      // day never carries into month, month never into year, no borrow
      {{2010, 1, 32, 0, 0, 0, 0}, {2010, 1, 32, 0, 0, 0, 0}, {2010, 2, 1, 0, 0, 0, 0}},
      {{2009, 13, 1, 0, 0, 0, 0}, {2009, 13, 1, 0, 0, 0, 0}, {2010, 1, 1, 0, 0, 0, 0}},
      {{2010, 1, 1, -1, 0, 0, 0}, {2010, 1, 1, -1, 0, 0, 0}, {2009, 12, 31, 23, 0, 0, 0}},
      {{2024, 1, 0, 0, 0, -30, 0}, {2024, 1, 0, 0, 0, -30, 0}, {2023, 12, 30, 23, 59, 30, 0}},
  };
  for (const Case& c : cases) {
    const DateTime t = make(c.given);
    SCOPED_TRACE(tempyx::to_string(t));
    EXPECT_TRUE(HasFields(t, c.stored));
    EXPECT_NEAR(t.jd_utc, make(c.same_instant).jd_utc, kJdTolerance);
  }
  // Whole days at midnight end in .5 exactly, so out-of-range days and months can be checked
  // without a tolerance: 2455197.5 + 31 = 2455228.5.
  EXPECT_EQ(DateTime(2010, 1, 32).jd_utc, 2455228.5);
  EXPECT_EQ(DateTime(2009, 13, 1).jd_utc, 2455197.5);
}

TEST(Carry, CarryPastTheInt32RangeThrowsOverflowErrorNamingTheField) {
  struct Case {
    Fields given;
    const char* field;
  };
  // Each row puts one field at its maximum and gives the next smaller field exactly one unit to
  // carry. With hour at the maximum and minute 60, the sum overflows before the hours could be
  // reduced into days, so the error must name the hour.
  const Case cases[] = {
      {{2020, 1, kMax, 24, 0, 0, 0}, "day"},
      {{2020, 1, 1, kMax, 60, 0, 0}, "hour"},
      {{2020, 1, 1, 0, kMax, 60, 0}, "minute"},
      {{2020, 1, 1, 0, 0, kMax, 1000000000}, "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Written as try and catch instead of EXPECT_THROW because the message has to be inspected
    // too; the failure after the call is reached when nothing was thrown.
    try {
      make(c.given);
      ADD_FAILURE() << "no std::overflow_error";
    } catch (const std::overflow_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.field), std::string::npos) << e.what();
    }
  }
}

// --- calendar arithmetic -------------------------------------------------------

TEST(Arithmetic, AddsAndSubtractsFieldByFieldThenCarries) {
  struct Case {
    DateTime result;
    Fields stored;
    Fields same_instant;
  };
  // Month lengths play no part in the sum itself. January 31 plus a month is stored as February
  // 31, and the Julian date resolves that to March 2, as February 2024 has 29 days. Likewise
  // months 13 and 0 are kept in the stored year.
  const Case cases[] = {
      {DateTime(2024, 1, 31) + months(1), {2024, 2, 31, 0, 0, 0, 0}, {2024, 3, 2, 0, 0, 0, 0}},
      {DateTime(2023, 12, 15) + months(1), {2023, 13, 15, 0, 0, 0, 0}, {2024, 1, 15, 0, 0, 0, 0}},
      {DateTime(2024, 1, 15) - months(1), {2024, 0, 15, 0, 0, 0, 0}, {2023, 12, 15, 0, 0, 0, 0}},
      {DateTime(2024, 1, 1) - seconds(1), {2024, 1, 1, 0, 0, -1, 0}, {2023, 12, 31, 23, 59, 59, 0}},
      {DateTime(2024, 1, 1, 23, 59, 59) + seconds(1),
       {2024, 1, 2, 0, 0, 0, 0},
       {2024, 1, 2, 0, 0, 0, 0}},
      {DateTime(2024, 1, 31, 23) + hours(1), {2024, 1, 32, 0, 0, 0, 0}, {2024, 2, 1, 0, 0, 0, 0}},
      {DateTime(2020, 2, 29) + years(1), {2021, 2, 29, 0, 0, 0, 0}, {2021, 3, 1, 0, 0, 0, 0}},
      {DateTime(2020, 1, 1) + TimeDelta{1, 2, 3, 4, 5, 6, 7},
       {2021, 3, 4, 4, 5, 6, 7},
       {2021, 3, 4, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tempyx::to_string(c.result));
    EXPECT_TRUE(HasFields(c.result, c.stored));
    EXPECT_NEAR(c.result.jd_utc, make(c.same_instant).jd_utc, kJdTolerance);
  }
  EXPECT_EQ((DateTime(2023, 12, 15) + months(1)).jd_utc, 2460324.5);
}

TEST(Arithmetic, StartsFromTheCalendarFieldsNotFromAssignedDerivedFields) {
  // The sum is built from the seven calendar fields and derives the rest anew, so the overwritten
  // Julian date and sidereal time must leave no trace in the result.
  DateTime t(2020, 5, 17);
  t.jd_utc = 0.0;
  t.gmst = 1.0;
  const DateTime later = t + days(1);
  const DateTime expected(2020, 5, 18);
  EXPECT_EQ(later.jd_utc, expected.jd_utc);
  EXPECT_EQ(later.gmst, expected.gmst);
}

TEST(Arithmetic, DifferenceIsTheCalendarDifferenceOfTheFields) {
  // Field by field this is 3 - 2 = 1 month, 1 - 28 = -27 days and 0 - 12 = -12 hours. With a month
  // counted as 31 days the total is 31 - 27 - 0.5 = 3.5 days, or 302400 s.
  const TimeDelta d = DateTime(2024, 3, 1) - DateTime(2024, 2, 28, 12);
  EXPECT_TRUE(SameDelta(d, TimeDelta{0, 1, -27, -12, 0, 0, 0}));
  EXPECT_EQ(tempyx::total_seconds(d), 302400.0);  // not the 1.5 days between them

  const DateTime a(2031, 7, 4, 5, 6, 7, 8);
  const DateTime b(2024, 12, 31, 23, 59, 59, 999999999);
  // Adding the difference back restores each field exactly, for example -999999991 + 999999999 = 8
  // ns. Since a is within range, nothing carries afterwards.
  EXPECT_TRUE(HasFields(b + (a - b), {2031, 7, 4, 5, 6, 7, 8}));
  EXPECT_EQ((b + (a - b)).jd_utc, a.jd_utc);
  EXPECT_TRUE(SameDelta(a - a, TimeDelta{}));
}

TEST(Arithmetic, FieldSumOrDifferenceOutsideInt32ThrowsOverflowError) {
  const DateTime t(2020, 1, 1);
  EXPECT_THROW(t + days(kMax), std::overflow_error);
  // Subtracting the minimum adds 2147483648, which overflows although both operands are valid
  // int32 values.
  EXPECT_THROW(t - years(kMin), std::overflow_error);
  EXPECT_THROW(DateTime(2020, 1, 1, 0, 0, 0, 1) + nanoseconds(kMax), std::overflow_error);
  EXPECT_THROW(DateTime(kMin, 1, 1) - t, std::overflow_error);
  // The carry after a sum that fits can still overflow.
  EXPECT_THROW(DateTime(2020, 1, kMax - 1, 23) + hours(25), std::overflow_error);
}

TEST(Duration, UnitFunctionsSetOneComponentWithoutScaling) {
  EXPECT_TRUE(SameDelta(years(2), TimeDelta{2, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(SameDelta(months(-1), TimeDelta{0, -1, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(SameDelta(days(400), TimeDelta{0, 0, 400, 0, 0, 0, 0}));
  // Values beyond a unit's usual range stay in that unit: 36 hours must not turn into 1 day and 12
  // hours.
  EXPECT_TRUE(SameDelta(hours(36), TimeDelta{0, 0, 0, 36, 0, 0, 0}));
  EXPECT_TRUE(SameDelta(tempyx::minutes(-90), TimeDelta{0, 0, 0, 0, -90, 0, 0}));
  EXPECT_TRUE(SameDelta(seconds(90), TimeDelta{0, 0, 0, 0, 0, 90, 0}));
  EXPECT_TRUE(SameDelta(nanoseconds(1500000000), TimeDelta{0, 0, 0, 0, 0, 0, 1500000000}));
}

TEST(Duration, TotalSecondsCountsAYearAs365Point25DaysAndAMonthAs31) {
  struct Case {
    TimeDelta delta;
    double seconds;
  };
  // The mixed row adds up to 37188306 s plus 7 ns. Doubles of that size are about 7.5 ns apart, so
  // the sum rounds to the next one, written 37188306.00000001. The largest product, about 5.75e15,
  // is below 2^53, so it is held exactly if the multiplication is not done in 32 bits.
  const Case cases[] = {
      {TimeDelta{}, 0.0},
      {years(1), 31557600.0},
      {months(1), 2678400.0},
      {days(1), 86400.0},
      {hours(-3), -10800.0},
      {TimeDelta{1, 2, 3, 4, 5, 6, 7}, 37188306.00000001},
      {nanoseconds(1500000000), 1.5},
      // products past the int32 range are still exact
      {months(kMax), 2147483647.0 * 2678400},
      {days(kMin), -2147483648.0 * 86400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(tempyx::to_string(c.delta));
    EXPECT_EQ(tempyx::total_seconds(c.delta), c.seconds);
  }
}

// --- Julian dates and the clock ---------------------------------------------

TEST(JulianDate, ConvertsToCalendarFieldsTruncatingTheSeconds) {
  struct Case {
    double jd;
    Fields fields;
  };
  // The 13411 ns in the third row come from the input: 6:30 falls between two doubles about 40 us
  // apart, and the nearest lies 13.4 us late. The two rows of October 1582 are one day apart in
  // Julian date, yet the calendar goes from the 4th to the 15th.
  const Case cases[] = {
      {2451545.0, {2000, 1, 1, 12, 0, 0, 0}},
      {2451544.5, {2000, 1, 1, 0, 0, 0, 0}},
      {2455362.7708333335, {2010, 6, 15, 6, 30, 0, 13411}},
      {2460371.5, {2024, 3, 2, 0, 0, 0, 0}},
      {2299160.5, {1582, 10, 15, 0, 0, 0, 0}},  // first Gregorian day
      {2299159.5, {1582, 10, 4, 0, 0, 0, 0}},   // last Julian-calendar day
      {0.0, {-4712, 1, 1, 12, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // Seventeen significant digits tell neighbouring doubles apart; the default six would print
    // most of these dates alike.
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.jd);
    EXPECT_TRUE(HasFields(tempyx::jd_to_datetime(c.jd), c.fields));
  }
}

TEST(JulianDate, RoundTripsThroughTheCalendarWithinItsResolution) {
  for (const DateTime& t : {DateTime(1972, 1, 1), DateTime(2000, 2, 29, 18, 45, 30),
                            DateTime(2016, 12, 31, 23, 59, 59), DateTime(2099, 12, 31, 6)}) {
    SCOPED_TRACE(tempyx::to_string(t));
    // Compares Julian dates rather than fields, since a time such as 18:45:30 may come back some
    // microseconds off once it has been rounded to a double.
    EXPECT_NEAR(tempyx::jd_to_datetime(t.jd_utc).jd_utc, t.jd_utc, kJdTolerance);
  }
}

TEST(JulianDate, RefusesANonFiniteOrUnrepresentableDate) {
  // The last two values are finite, but their day numbers lie beyond the int32 range.
  for (const double jd : {kNaN, kInf, -kInf, 1e10, -1e10}) {
    SCOPED_TRACE(jd);
    EXPECT_THROW(tempyx::jd_to_datetime(jd), std::invalid_argument);
  }
}

TEST(Clock, NowIsTheCurrentUtcInstantAtMicrosecondResolution) {
  const auto unix_seconds =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The system clock is read before this call, so the two readings differ by the time between
  // them; the tolerance of 5 s below leaves room for a slow machine. 2440587.5 is the Julian date
  // of the Unix epoch.
  const DateTime t = tempyx::now();
  EXPECT_EQ(t.nanosecond % 1000, 0);
  EXPECT_NEAR(t.jd_utc, 2440587.5 + unix_seconds / 86400, 5.0 / 86400);
}

// --- sequences and arrays -------------------------------------------------------

void ExpectInstants(const DateTimeArray& array, const std::vector<Fields>& expected) {
  // A wrong length ends this helper before the loop could index past the array. It returns to the
  // caller, which carries on with its remaining checks.
  ASSERT_EQ(array.size(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(HasFields(array.datetimes[i], expected[i]));
  }
}

TEST(Sequences, LinspaceIncludesBothBoundsOnTheJulianDateAxis) {
  const DateTime day1(2020, 1, 1);
  const DateTime day2(2020, 1, 2);
  ExpectInstants(tempyx::datetime_linspace(day1, day2, 3),
                 {{2020, 1, 1, 0, 0, 0, 0}, {2020, 1, 1, 12, 0, 0, 0}, {2020, 1, 2, 0, 0, 0, 0}});
  // With both bounds included, 25 points make 24 steps of one hour. An hour is not a whole number
  // of Julian date steps, so some points land up to about 20 us early or late, and truncation then
  // shows 0:59:59.999986588 for 1:00.
  const DateTimeArray hourly = tempyx::datetime_linspace(day1, day2, 25);
  ASSERT_EQ(hourly.size(), 25);
  EXPECT_TRUE(HasFields(hourly[1], {2020, 1, 1, 0, 59, 59, 999986588}));
  EXPECT_TRUE(HasFields(hourly[2], {2020, 1, 1, 2, 0, 0, 13411}));
  // A single point is the start, and a count of zero gives an empty array; a negative count is
  // refused.
  ExpectInstants(tempyx::datetime_linspace(day1, day2, 1), {{2020, 1, 1, 0, 0, 0, 0}});
  EXPECT_EQ(tempyx::datetime_linspace(day1, day2, 0).size(), 0);
  EXPECT_THROW(tempyx::datetime_linspace(day1, day2, -1), std::length_error);
}

TEST(Sequences, ArangeStepsByTheNominalLengthAndLeavesOutTheEnd) {
  const DateTime day1(2020, 1, 1);
  const DateTime day2(2020, 1, 2);
  // The expected length is the number of whole steps that fit in the span: 24 h / 7 h gives 3, so
  // the last element is 14:00. The same count applies when both the step and the span run
  // backward.
  ExpectInstants(tempyx::datetime_arange(day1, day2, hours(7)), {{2020, 1, 1, 0, 0, 0, 0},
                                                                 {2020, 1, 1, 6, 59, 59, 999986588},
                                                                 {2020, 1, 1, 14, 0, 0, 13411}});
  ExpectInstants(tempyx::datetime_arange(day2, day1, hours(-7)),
                 {{2020, 1, 2, 0, 0, 0, 0},
                  {2020, 1, 1, 17, 0, 0, 13411},
                  {2020, 1, 1, 9, 59, 59, 999986588}});
  // The span of 366 days holds 11 whole steps of 31 days. Element 2 is 62 days after January 1,
  // which is March 3, and element 10 is 310 days after it, November 6.
  const DateTimeArray monthly = tempyx::datetime_arange(day1, DateTime(2021, 1, 1), months(1));
  ASSERT_EQ(monthly.size(), 11);
  EXPECT_TRUE(HasFields(monthly[2], {2020, 3, 3, 0, 0, 0, 0}));  // 31-day months
  EXPECT_TRUE(HasFields(monthly[10], {2020, 11, 6, 0, 0, 0, 0}));
  EXPECT_EQ(tempyx::datetime_arange(day1, day1, hours(1)).size(), 0);
}

TEST(Sequences, ArangeRefusesAZeroStepOrOneAwayFromTheEnd) {
  const DateTime day1(2020, 1, 1);
  const DateTime day2(2020, 1, 2);
  EXPECT_THROW(tempyx::datetime_arange(day1, day2, TimeDelta{}), std::invalid_argument);
  // A zero step is refused even when the bounds are equal, a span that gives an empty array with
  // any other step tried here.
  EXPECT_THROW(tempyx::datetime_arange(day1, day1, TimeDelta{}), std::invalid_argument);
  EXPECT_THROW(tempyx::datetime_arange(day1, day2, hours(-7)), std::length_error);
  // One nanosecond over some 9998 years would take about 3e20 elements, far more than an int32
  // size can count. This is reported as an invalid argument, unlike the length error for a step in
  // the wrong direction.
  EXPECT_THROW(tempyx::datetime_arange(DateTime(1, 1, 1), DateTime(9999, 1, 1), nanoseconds(1)),
               std::invalid_argument);
}

TEST(Array, BatchAccessorsMatchTheElementsAndIndexingCountsFromBothEnds) {
  const DateTimeArray array(
      {DateTime(2000, 1, 1, 12), DateTime(2016, 12, 31, 12), DateTime(2020, 5, 17, 6, 30)});
  ASSERT_EQ(array.size(), 3);
  // For three elements the valid indices run from -3 to 2, so 3 and -4 are the first ones outside
  // at either end.
  EXPECT_TRUE(HasFields(array[-1], {2020, 5, 17, 6, 30, 0, 0}));
  EXPECT_TRUE(HasFields(array[-3], {2000, 1, 1, 12, 0, 0, 0}));
  EXPECT_THROW(array[3], std::out_of_range);
  EXPECT_THROW(array[-4], std::out_of_range);

  // The batch results are compared with the single instants exactly, matrices included, so a batch
  // form that differs in the last bit fails. Any faster path has to keep the same arithmetic
  // results.
  const std::vector<double> gmst = array.gmst();
  const std::vector<double> gast = array.gast();
  const std::vector<double> px = array.px();
  const std::vector<double> py = array.py();
  const std::vector<double> leap = array.tai_minus_utc();
  const std::vector<double> ut1 = array.ut1_minus_utc();
  const std::vector<Eigen::Matrix3d> chain = array.itrf_to_j2000();
  const std::vector<Eigen::Matrix3d> polar = array.gtod_to_itrf();
  for (int32_t i = 0; i < array.size(); ++i) {
    SCOPED_TRACE(i);
    const DateTime t = array[i];
    EXPECT_EQ(gmst[i], t.gmst);
    EXPECT_EQ(gast[i], t.gast);
    EXPECT_EQ(px[i], t.px);
    EXPECT_EQ(py[i], t.py);
    EXPECT_EQ(leap[i], t.tai_minus_utc);
    EXPECT_EQ(ut1[i], t.ut1_minus_utc);
    EXPECT_EQ(chain[i], t.itrf_to_j2000());
    EXPECT_EQ(polar[i], t.gtod_to_itrf());
  }
  EXPECT_TRUE(DateTimeArray(std::vector<DateTime>{}).jd_utc().empty());
}

// --- text forms ---------------------------------------------------------------

TEST(Text, PrintsEachStoredFieldInPlainDecimal) {
  struct Case {
    DateTime t;
    const char* text;
  };
  // The part after the point is the nanosecond field as an integer, without leading zeros: ".5"
  // means 5 ns, not half a second. Fields that were left negative keep their sign, so month 1 - 2
  // = -1 prints as "2024--1-5".
  const Case cases[] = {
      {DateTime(2024, 3, 9, 7, 5, 3, 120000000), "2024-3-9 7:5:3.120000000"},
      {DateTime(2024, 1, 1, 0, 0, 0, 5), "2024-1-1 0:0:0.5"},
      {DateTime(2024, 1, 5) - months(2), "2024--1-5 0:0:0.0"},
      {DateTime(2024, 1, 1) - seconds(1), "2024-1-1 0:0:-1.0"},
      {DateTime(-44, 3, 15), "-44-3-15 0:0:0.0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tempyx::to_string(c.t), c.text);
  }
  EXPECT_EQ(tempyx::to_repr(DateTime(2024, 1, 1)), "<DateTime: 2024-1-1 0:0:0.0>");
  // Each component is printed with its unit even when zero, as the next check shows, so the text
  // keeps the split into fields.
  EXPECT_EQ(tempyx::to_string(TimeDelta{1, 2, 3, 4, 5, 6, 7}), "1Y 2M 3D 4h 5m 6s 7ns");
  EXPECT_EQ(tempyx::to_repr(DateTime(2024, 3, 1) - DateTime(2024, 2, 28, 12)),
            "<TimeDelta: 0Y 1M -27D -12h 0m 0s 0ns>");
}

}  // namespace
