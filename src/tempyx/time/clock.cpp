#include "tempyx/time/clock.hpp"

#include <chrono>
#include <cstdint>
#include <ctime>
#include <stdexcept>

#include "tempyx/platform/system.hpp"

namespace tempyx {

DateTime now() {
  using namespace std::chrono;
  const int64_t micros =
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Floor division, so that an instant before 1970 keeps a non-negative
  // sub-second part.
  int64_t whole_seconds = micros / 1000000;
  int64_t micro_part = micros % 1000000;
  if (micro_part < 0) {
    micro_part += 1000000;
    whole_seconds -= 1;
  }
  const std::time_t clock_seconds = static_cast<std::time_t>(whole_seconds);
  std::tm utc{};
  if (!platform::utc_calendar(clock_seconds, utc)) {
    throw std::runtime_error("the system clock's time has no UTC calendar form on this system");
  }
  return DateTime(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min,
                  utc.tm_sec, static_cast<int32_t>(micro_part * 1000));
}

}  // namespace tempyx
