#pragma once

// Calendar arithmetic in integers: the proleptic Gregorian calendar as a
// count of days since 1970-01-01, the clock of a day as a count of
// nanoseconds, and the labels of counts of ticks and of two-part Julian
// dates.  Every way of making instants from counts of time (the
// system clock, NumPy's datetime64, two-part Julian dates, texts) turns them
// into calendar fields here, exactly, with no floating point.

#include <cstdint>

namespace tempyx {

constexpr int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int64_t SECONDS_PER_DAY_EXACT = 86400;
constexpr int64_t NANOSECONDS_PER_DAY = SECONDS_PER_DAY_EXACT * NANOSECONDS_PER_SECOND;

// Julian date of 1970-01-01 0h, the origin of the day counts below, days.
constexpr double JD_UNIX_EPOCH = 2440587.5;

// The seven calendar fields, UTC, as the DateTime constructor takes them.
struct CalendarFields {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t nanosecond;
};

// A date of the proleptic Gregorian calendar with a year of any size.
struct CivilDate {
  int64_t year;
  int32_t month;  // 1 to 12
  int32_t day;    // 1 to 31
};

// Days from 1970-01-01 to the given date of the proleptic Gregorian
// calendar (negative before it).  month 1 to 12; day is taken linearly, so
// day 0 is the last day of the month before and day 32 of January is
// 1 February.  Exact for |year| up to 2^40.  H. Hinnant, "chrono-Compatible
// Low-Level Date Algorithms" (2013), days_from_civil.
int64_t days_from_civil(int64_t year, int32_t month, int64_t day) noexcept;

// The date `days` days after 1970-01-01 (before it when negative), the
// inverse of days_from_civil for every |days| up to 2^60.  Hinnant (2013),
// civil_from_days.
CivilDate civil_from_days(int64_t days) noexcept;

// The clock fields of nanosecond_of_day nanoseconds after 0h, 0 to
// NANOSECONDS_PER_DAY - 1 (hour 0 to 23, no second 60): the year, month and
// day of the result are left 0.
CalendarFields clock_of_day(int64_t nanosecond_of_day) noexcept;

// Whether a year fits the int32 field of an instant.
bool fits_year_field(int64_t year) noexcept;

// The normalised calendar fields of the UTC label `days` days after
// 1970-01-01 and nanosecond_of_day nanoseconds into that day
// (0 <= nanosecond_of_day < NANOSECONDS_PER_DAY).  False, with fields
// unwritten, where the year does not fit an int32 (fits_year_field).
bool calendar_fields_of(int64_t days, int64_t nanosecond_of_day, CalendarFields& fields) noexcept;

// A UTC label as whole days since 1970-01-01 (negative before it) and
// nanoseconds into that day, 0 <= nanosecond_of_day < NANOSECONDS_PER_DAY.
struct DayAndNanosecond {
  int64_t days;
  int64_t nanosecond_of_day;
};

// The magnitude of days beyond which the conversions below refuse a label:
// far beyond the int32 years of an instant (2^31 years are 7.8e11 days) and
// within the exact range of days_from_civil and civil_from_days.
constexpr int64_t LABEL_DAYS_LIMIT = int64_t{1} << 50;

// The units of a count of ticks since 1970-01-01 0h UTC: those of NumPy's
// datetime64.  Like datetime64, the count knows no leap second: every day
// has 86400 s.
enum class TickBase {
  year,
  month,
  week,
  day,
  hour,
  minute,
  second,
  millisecond,
  microsecond,
  nanosecond
};

// One tick: `multiple` (1 or more) of `base`, as datetime64[10s] counts
// ticks of ten seconds.
struct TickUnit {
  TickBase base;
  int64_t multiple;
};

// The label `ticks` ticks of `unit` after 1970-01-01 0h (before it when
// negative): a tick of months or years moves to day 1, 0h of its month or
// year, as datetime64 reads it.  Exact, in integers, for every int64 count
// and multiple.  False where the multiple is below 1 or the label lies more
// than LABEL_DAYS_LIMIT days from 1970.
bool label_of_ticks(int64_t ticks, TickUnit unit, DayAndNanosecond& label) noexcept;

// The label of the UTC Julian date jd1 + jd2, the exact sum of the two
// doubles, rounded to the nearest nanosecond (a tie, exactly half a
// nanosecond, to the even count), with days counted in the proleptic
// Gregorian calendar that DateTime reads.  Exact: the sum, its fraction of
// a day and the product with the nanoseconds of a day are formed in
// integers.  False when either part is not finite or the sum lies 2^40
// days or more from 0 (beyond every year of an instant).
bool label_of_julian_date(double jd1, double jd2, DayAndNanosecond& label) noexcept;

}  // namespace tempyx
