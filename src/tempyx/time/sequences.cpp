#include "tempyx/time/sequences.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "tempyx/data/constants.hpp"
#include "tempyx/platform/memory.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/storage.hpp"

namespace tempyx {

namespace {

// Instants whose calendar fields are written before they are set up
// together: a few tens of kilobytes, which stay in cache between the two.
constexpr int32_t CHUNK = 256;

// Instants ahead of the one being written whose storage is requested for
// writing first: fresh storage is in no cache, and the CPU's own prefetcher
// does not run ahead of stores.
constexpr int32_t STORE_PREFETCH = 8;

// The MemoryError of a sequence that memory cannot hold, naming the function
// and the count.
class SequenceTooLarge : public std::bad_alloc {
 public:
  SequenceTooLarge(const char* function, int32_t count) {
    std::snprintf(text_, sizeof text_, "%s: %ld instants (%zu bytes each) do not fit in memory",
                  function, static_cast<long>(count), sizeof(DateTime));
  }
  const char* what() const noexcept override { return text_; }

 private:
  char text_[160];
};

// Storage for count >= 0 instants, reserved before the first is built.
std::vector<DateTime> reserved(const char* function, int32_t count) {
  std::vector<DateTime> instants;
  try {
    instants.reserve(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    throw SequenceTooLarge(function, count);
  } catch (const std::length_error&) {
    throw SequenceTooLarge(function, count);
  }
  const size_t bytes = static_cast<size_t>(count) * sizeof(DateTime);
  if (bytes >= HUGE_PAGE_THRESHOLD) advise_huge_pages(instants.data(), bytes);
  return instants;
}

// Refuses a Julian date that has no calendar date, naming the function and
// which end of the sequence it is.
void check_julian_date(const char* function, const char* which, double jd) {
  if (has_calendar_fields(jd)) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "%s: the %s instant's Julian date %.17g is not finite or its day number does "
                "not fit a 32-bit integer",
                function, which, jd);
  throw std::invalid_argument(text);
}

// The instants jd_to_datetime(julian_date_of(i)) for i = 0 .. count - 1, in
// order, count >= 0.  julian_date_of must be monotonic in i, so that checking
// the first and the last Julian date (before anything is reserved) vouches
// for every one between.  The calendar fields are converted one instant at a
// time, and each chunk is then set up several instants at a time.
template <typename JulianDateOf>
std::vector<DateTime> build(const char* function, int32_t count, JulianDateOf julian_date_of,
                            Poll poll) {
  if (count > 0) {
    check_julian_date(function, "first", julian_date_of(0));
    check_julian_date(function, "last", julian_date_of(count - 1));
  }
  std::vector<DateTime> instants = reserved(function, count);
  int32_t since_poll = 0;
  JulianDateConverter calendar_fields;
  for (int32_t begin = 0; begin < count; begin += std::min(CHUNK, count - begin)) {
    const int32_t end = begin + std::min(CHUNK, count - begin);
    double julian_dates[CHUNK];
    CalendarFields fields[CHUNK];
    for (int32_t i = begin; i < end; ++i) julian_dates[i - begin] = julian_date_of(i);
    calendar_fields.convert(julian_dates, static_cast<size_t>(end - begin), fields);
    for (int32_t i = begin; i < end; ++i) {
      if (i + STORE_PREFETCH < count) {
        const char* ahead = reinterpret_cast<const char*>(instants.data() + i + STORE_PREFETCH);
        platform::prefetch_for_write(ahead);
        platform::prefetch_for_write(ahead + sizeof(DateTime) - 1);
      }
      const CalendarFields& f = fields[i - begin];
      instants.emplace_back(DateTime::FieldsOnly{}, f.year, f.month, f.day, f.hour, f.minute,
                            f.second, f.nanosecond);
    }
    set_up_instants(instants.data() + begin, static_cast<size_t>(end - begin));
    since_poll += end - begin;
    if (poll != nullptr && since_poll >= POLL_INTERVAL) {
      since_poll = 0;
      poll();
    }
  }
  return instants;
}

}  // namespace

DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n) {
  return datetime_linspace(dt1, dt2, n, nullptr);
}

DateTimeArray datetime_linspace(DateTime dt1, DateTime dt2, int32_t n, Poll poll) {
  constexpr const char* FUNCTION = "linspace";
  if (n < 0) {
    throw std::length_error(std::string(FUNCTION) + ": n must not be negative (got " +
                            std::to_string(n) + ")");
  }
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  if (n == 1) {
    return DateTimeArray(build(
        FUNCTION, 1, [jd1](int32_t) { return jd1; }, poll));
  }
  const double step = (jd2 - jd1) / (n - 1);
  return DateTimeArray(build(
      FUNCTION, n, [jd1, step](int32_t i) { return i * step + jd1; }, poll));
}

DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step) {
  return datetime_arange(dt1, dt2, step, nullptr);
}

DateTimeArray datetime_arange(DateTime dt1, DateTime dt2, TimeDelta step, Poll poll) {
  constexpr const char* FUNCTION = "arange";
  const double jd1 = dt1.jd_utc;
  const double jd2 = dt2.jd_utc;
  const double step_days = total_seconds(step) / SECONDS_PER_DAY;
  const double quotient = (jd2 - jd1) / step_days;
  char text[240];
  if (!std::isfinite(quotient)) {
    std::snprintf(text, sizeof text,
                  "arange: the number of instants (dt2 - dt1) / step is not finite (%g): step "
                  "must not be zero and the bounds' Julian dates must be finite",
                  quotient);
    throw std::invalid_argument(text);
  }
  const double count_real = std::trunc(quotient);
  if (count_real > std::numeric_limits<int32_t>::max() ||
      count_real < std::numeric_limits<int32_t>::min()) {
    std::snprintf(text, sizeof text,
                  "arange: the number of instants (dt2 - dt1) / step = %.17g does not fit a "
                  "32-bit integer",
                  quotient);
    throw std::invalid_argument(text);
  }
  const auto count = static_cast<int32_t>(count_real);
  if (count < 0) {
    throw std::length_error(
        "arange: step must point from dt1 towards dt2 (the number of instants would be " +
        std::to_string(count) + ")");
  }
  return DateTimeArray(build(
      FUNCTION, count, [jd1, step_days](int32_t i) { return i * step_days + jd1; }, poll));
}

}  // namespace tempyx
