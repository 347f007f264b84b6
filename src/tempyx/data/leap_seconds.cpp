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

const Eigen::VectorXd LEAP_JDS = Eigen::Map<const Eigen::VectorXd>(vLEAP_JDS, LEAP_ROWS);
const Eigen::VectorXd TAI_MINUS_UTC = Eigen::Map<const Eigen::VectorXd>(vTAI_MINUS_UTC, LEAP_ROWS);

double tai_minus_utc_at(double jd_utc) {
  // The first row's offset also stands for every earlier instant, so the scan
  // never looks before the table.
  double offset = TAI_MINUS_UTC[0];
  for (Eigen::Index i = 0; i < LEAP_JDS.size(); ++i) {
    if (!(LEAP_JDS[i] <= jd_utc)) break;
    offset = TAI_MINUS_UTC[i];
  }
  return offset;
}

}  // namespace tempyx
