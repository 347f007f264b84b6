#include "tempyx/time/clock.hpp"

#include <chrono>
#include <cstdint>

#include "tempyx/time/calendar.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

DateTime now() {
  using namespace std::chrono;
  const int64_t micros =
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // The system clock counts no leap seconds: each of its days is 86400 s.
  constexpr int64_t MICROS_PER_DAY = 86400 * int64_t{1000000};
  const int64_t days = detail::floor_div(micros, MICROS_PER_DAY);
  CalendarFields f{};
  // A 64-bit count of microseconds spans 292,000 years either way: the year
  // always fits.
  calendar_fields_of(days, (micros - days * MICROS_PER_DAY) * 1000, f);
  return DateTime(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
}

}  // namespace tempyx
