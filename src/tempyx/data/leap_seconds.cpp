#include "tempyx/data/leap_seconds.hpp"

namespace tempyx {

const double vLEAP_JDS[LEAP_ROWS] = {
    2441317.5, 2441499.5, 2441683.5, 2442048.5, 2442413.5, 2442778.5, 2443144.5,
    2443509.5, 2443874.5, 2444239.5, 2444786.5, 2445151.5, 2445516.5, 2446247.5,
    2447161.5, 2447892.5, 2448257.5, 2448804.5, 2449169.5, 2449534.5, 2450083.5,
    2450630.5, 2451179.5, 2453736.5, 2454832.5, 2456109.5, 2457204.5, 2457754.5,
};

const double vTAI_MINUS_UTC[LEAP_ROWS] = {
    10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0, 17.0, 18.0, 19.0, 20.0, 21.0, 22.0, 23.0,
    24.0, 25.0, 26.0, 27.0, 28.0, 29.0, 30.0, 31.0, 32.0, 33.0, 34.0, 35.0, 36.0, 37.0,
};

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

}  // namespace tempyx
