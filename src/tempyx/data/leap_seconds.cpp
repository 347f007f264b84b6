#include "tempyx/data/leap_seconds.hpp"

namespace tempyx {

// The columns vLEAP_JDS and vTAI_MINUS_UTC are generated: leap_seconds_table.cpp.

// constexpr: initialised at compile time, never by code that runs at load.
constexpr TableColumn LEAP_JDS{vLEAP_JDS, LEAP_ROWS};
constexpr TableColumn TAI_MINUS_UTC{vTAI_MINUS_UTC, LEAP_ROWS};

double tai_minus_utc_at(double jd_utc) {
  // The offset of the last row at or before jd_utc.  The dates ascend, so
  // scanning down from the latest row finds the same row as scanning up and
  // stopping at the first later one, in one step for instants since 2017.
  // The first row's offset also stands for every earlier instant (and NaN),
  // so the scan never looks before the table.
  const double* dates = LEAP_JDS.data();
  for (Eigen::Index i = LEAP_JDS.size() - 1; i > 0; --i) {
    if (dates[i] <= jd_utc) return TAI_MINUS_UTC[i];
  }
  return TAI_MINUS_UTC[0];
}

LeapSecondRow leap_seconds_last_row() noexcept {
  return {vLEAP_JDS[LEAP_ROWS - 1], vTAI_MINUS_UTC[LEAP_ROWS - 1]};
}

double leap_seconds_expiry_jd() noexcept { return LEAP_SECONDS_EXPIRY_JD; }

}  // namespace tempyx
