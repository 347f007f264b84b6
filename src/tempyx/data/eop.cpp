#include "tempyx/data/eop.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/leap_seconds.hpp"

namespace tempyx {

namespace {

EopValues row(int k) { return {vEOPx[k], vEOPy[k], vUTC_MINUS_UT1[k]}; }

double interpolate(const double* column, int k, double f) {
  return (1 - f) * column[k] + f * column[k + 1];
}

}  // namespace

EopValues eop_at(double mjd_utc) { return eop_on_day(std::floor(mjd_utc), mjd_utc); }

EopValues eop_on_day(double day_mjd, double mjd_utc) {
  if (!(day_mjd >= vEOPMJD[0])) return row(0);
  if (!(day_mjd < vEOPMJD[EOP_ROWS - 1])) return row(EOP_ROWS - 1);
  const int k = static_cast<int>(day_mjd - vEOPMJD[0]);
  const double f = mjd_utc - day_mjd;
  // UT1 runs on through a leap second: interpolate UT1 - UTC towards the next
  // row less the step of TAI - UTC at its 0h (0 on ordinary days, where
  // column[k + 1] - 0.0 is column[k + 1] exactly).
  const double step = tai_minus_utc_step_at(vEOPMJD[k + 1] + MJD_OFFSET);
  const double ut1_minus_utc = (1 - f) * vUTC_MINUS_UT1[k] + f * (vUTC_MINUS_UT1[k + 1] - step);
  return {interpolate(vEOPx, k, f), interpolate(vEOPy, k, f), ut1_minus_utc};
}

double eop_first_mjd() noexcept { return vEOPMJD[0]; }
double eop_last_mjd() noexcept { return vEOPMJD[EOP_ROWS - 1]; }
double eop_last_observed_mjd() noexcept { return EOP_LAST_OBSERVED_MJD; }

}  // namespace tempyx
