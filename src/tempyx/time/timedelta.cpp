/*
 * Makes one-component durations, weighs a duration in nominal seconds, and does instant arithmetic
 * field by field. Adding or subtracting a duration passes all seven combined fields to the
 * DateTime constructor, so the derived values never go stale. The difference of two instants stays
 * a plain set of components, with no borrowing between them.
 */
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
  sum += static_cast<double>(int64_t{delta.months} * NOMINAL_MONTH_SECONDS);
  // 24856 days already make 2147558400 seconds, more than an int32 holds, hence the widening
  // before the product.
  sum += static_cast<double>(int64_t{delta.days} * 86400);
  sum += static_cast<double>(int64_t{delta.hours} * 3600);
  sum += static_cast<double>(int64_t{delta.minutes} * 60);
  sum += static_cast<double>(delta.seconds);
  sum += delta.nanoseconds / 1e9;
  return sum;
}

using detail::checked_add;
using detail::checked_sub;

namespace {

// The instant whose seven calendar fields are combine(field, component), pair
// by pair, set up afresh.
using FieldOp = int32_t (*)(int32_t, int32_t, const char*);

DateTime shifted(const DateTime& t, const TimeDelta& d, FieldOp combine) {
  // No field is carried here: January 31 plus one month hands the constructor month 2, day 31. The
  // order in which these arguments are evaluated is unspecified, so the combine calls must not
  // depend on one another.
  return DateTime(combine(t.year, d.years, "year"), combine(t.month, d.months, "month"),
                  combine(t.day, d.days, "day"), combine(t.hour, d.hours, "hour"),
                  combine(t.minute, d.minutes, "minute"), combine(t.second, d.seconds, "second"),
                  combine(t.nanosecond, d.nanoseconds, "nanosecond"));
}

}  // namespace

DateTime DateTime::operator+(const TimeDelta& d) const { return shifted(*this, d, checked_add); }

DateTime DateTime::operator-(const TimeDelta& d) const { return shifted(*this, d, checked_sub); }

TimeDelta DateTime::operator-(const DateTime& o) const {
  // 2024-03-01 minus 2024-02-28 gives 1 month and -27 days, not 2 days. Adding that result to the
  // earlier instant leads back to the later one's fields.
  return {checked_sub(year, o.year, "years"),
          checked_sub(month, o.month, "months"),
          checked_sub(day, o.day, "days"),
          checked_sub(hour, o.hour, "hours"),
          checked_sub(minute, o.minute, "minutes"),
          checked_sub(second, o.second, "seconds"),
          checked_sub(nanosecond, o.nanosecond, "nanoseconds")};
}

}  // namespace tempyx
