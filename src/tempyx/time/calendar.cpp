#include "tempyx/time/calendar.hpp"

#include <limits>

#include "tempyx/time/checked.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx {

// Both algorithms count in eras of 400 years (146097 days) from 0000-03-01,
// with the years beginning in March so that the leap day ends them.

int64_t days_from_civil(int64_t year, int32_t month, int64_t day) noexcept {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;                                     // 0 .. 399
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5;  // of day 1
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0 .. 146096
  return era * 146097 + day_of_era + (day - 1) - 719468;
}

CivilDate civil_from_days(int64_t days) noexcept {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;  // 0 .. 146096
  const int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0 .. 365
  const int64_t month_from_march = (5 * day_of_year + 2) / 153;                // 0 .. 11
  const auto day = static_cast<int32_t>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  const auto month =
      static_cast<int32_t>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

CalendarFields clock_of_day(int64_t nanosecond_of_day) noexcept {
  const int64_t seconds = nanosecond_of_day / NANOSECONDS_PER_SECOND;
  CalendarFields f{};
  f.hour = static_cast<int32_t>(seconds / 3600);
  f.minute = static_cast<int32_t>(seconds / 60 % 60);
  f.second = static_cast<int32_t>(seconds % 60);
  f.nanosecond = static_cast<int32_t>(nanosecond_of_day % NANOSECONDS_PER_SECOND);
  return f;
}

bool fits_year_field(int64_t year) noexcept {
  return year >= std::numeric_limits<int32_t>::min() && year <= std::numeric_limits<int32_t>::max();
}

bool calendar_fields_of(int64_t days, int64_t nanosecond_of_day, CalendarFields& fields) noexcept {
  const CivilDate date = civil_from_days(days);
  if (!fits_year_field(date.year)) return false;
  fields = clock_of_day(nanosecond_of_day);
  fields.year = static_cast<int32_t>(date.year);
  fields.month = date.month;
  fields.day = date.day;
  return true;
}

int32_t days_in_month(int64_t year, int32_t month) noexcept {
  static constexpr int32_t LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return LENGTHS[month - 1] + (month == 2 && leap ? 1 : 0);
}

DayAndTime label_of(const DateTime& t) noexcept {
  using detail::floor_div;
  // A whole number of days: the day part is a half-integer below 2^53.
  const auto day = static_cast<int64_t>(detail::julian_day_part(t) - JD_UNIX_EPOCH);
  const int64_t seconds =
      detail::clock_seconds(t) + floor_div(t.nanosecond, NANOSECONDS_PER_SECOND);
  const int64_t nanosecond =
      t.nanosecond - floor_div(t.nanosecond, NANOSECONDS_PER_SECOND) * NANOSECONDS_PER_SECOND;
  const int64_t days = floor_div(seconds, SECONDS_PER_DAY_EXACT);
  const int64_t second_of_day = seconds - days * SECONDS_PER_DAY_EXACT;
  return {day + days, second_of_day * NANOSECONDS_PER_SECOND + nanosecond};
}

}  // namespace tempyx
