#include "tempyx/time/timedelta.hpp"

#include "tempyx/time/checked.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx {

TimeDelta years(int32_t count) { return {count, 0, 0, 0, 0, 0, 0}; }
TimeDelta months(int32_t count) { return {0, count, 0, 0, 0, 0, 0}; }
TimeDelta days(int32_t count) { return {0, 0, count, 0, 0, 0, 0}; }
TimeDelta hours(int32_t count) { return {0, 0, 0, count, 0, 0, 0}; }
TimeDelta minutes(int32_t count) { return {0, 0, 0, 0, count, 0, 0}; }
TimeDelta seconds(int32_t count) { return {0, 0, 0, 0, 0, count, 0}; }
TimeDelta nanoseconds(int32_t count) { return {0, 0, 0, 0, 0, 0, count}; }

double total_seconds(const TimeDelta& delta) {
  // The integer products are formed in 64 bits: exact for every int32 count,
  // and the same double as a 32-bit product wherever that one fits.
  double sum = delta.years * 365.25 * 24 * 60 * 60;
  sum += static_cast<double>(int64_t{delta.months} * 2678400);
  sum += static_cast<double>(int64_t{delta.days} * 86400);
  sum += static_cast<double>(int64_t{delta.hours} * 3600);
  sum += static_cast<double>(int64_t{delta.minutes} * 60);
  sum += static_cast<double>(delta.seconds);
  sum += delta.nanoseconds / 1e9;
  return sum;
}

}  // namespace tempyx

using tempyx::detail::checked_add;
using tempyx::detail::checked_sub;

DateTime DateTime::operator+(const TimeDelta& d) const {
  return DateTime(checked_add(year, d.years, "year"), checked_add(month, d.months, "month"),
                  checked_add(day, d.days, "day"), checked_add(hour, d.hours, "hour"),
                  checked_add(minute, d.minutes, "minute"),
                  checked_add(second, d.seconds, "second"),
                  checked_add(nanosecond, d.nanoseconds, "nanosecond"));
}

DateTime DateTime::operator-(const TimeDelta& d) const {
  return DateTime(checked_sub(year, d.years, "year"), checked_sub(month, d.months, "month"),
                  checked_sub(day, d.days, "day"), checked_sub(hour, d.hours, "hour"),
                  checked_sub(minute, d.minutes, "minute"),
                  checked_sub(second, d.seconds, "second"),
                  checked_sub(nanosecond, d.nanoseconds, "nanosecond"));
}

TimeDelta DateTime::operator-(const DateTime& o) const {
  return {checked_sub(year, o.year, "years"),
          checked_sub(month, o.month, "months"),
          checked_sub(day, o.day, "days"),
          checked_sub(hour, o.hour, "hours"),
          checked_sub(minute, o.minute, "minutes"),
          checked_sub(second, o.second, "seconds"),
          checked_sub(nanosecond, o.nanosecond, "nanoseconds")};
}
