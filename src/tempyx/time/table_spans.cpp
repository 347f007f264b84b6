#include "tempyx/time/table_spans.hpp"

#include <cstdint>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"

namespace tempyx {

namespace {

// The date of a whole modified Julian date or of a Julian date at 0h (both
// exact in a double).
CivilDate date_of_mjd(double mjd) {
  return civil_from_days(static_cast<int64_t>(mjd - (JD_UNIX_EPOCH - MJD_OFFSET)));
}

CivilDate date_of_jd_0h(double jd) {
  return civil_from_days(static_cast<int64_t>(jd - JD_UNIX_EPOCH));
}

}  // namespace

TableSpans table_spans() noexcept {
  const LeapSecondRow last = leap_seconds_last_row();
  return {date_of_mjd(eop_first_mjd()),
          date_of_mjd(eop_last_mjd()),
          date_of_mjd(eop_last_observed_mjd()),
          eop_first_mjd(),
          eop_last_mjd(),
          eop_last_observed_mjd(),
          date_of_jd_0h(last.jd_utc),
          last.tai_minus_utc,
          date_of_jd_0h(leap_seconds_expiry_jd())};
}

}  // namespace tempyx
