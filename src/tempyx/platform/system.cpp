/*
 * Breaks a UTC time into calendar fields in a local, copied out only on success.
 */
#include "tempyx/platform/system.hpp"

namespace tempyx::platform {

bool utc_calendar(std::time_t clock_seconds, std::tm& utc) {
  std::tm result{};
#if defined(_WIN32)
  // Arguments run opposite to gmtime_r's; zero means success.
  if (gmtime_s(&result, &clock_seconds) != 0) return false;
#else
  if (gmtime_r(&clock_seconds, &result) == nullptr) return false;
#endif
  utc = result;
  return true;
}

}  // namespace tempyx::platform
