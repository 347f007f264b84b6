#include "tempyx/data/eop.hpp"

#include <cmath>

namespace tempyx {

namespace {

EopValues row(int k) { return {vEOPx[k], vEOPy[k], vUTC_MINUS_UT1[k]}; }

double interpolate(const double* column, int k, double f) {
  return (1 - f) * column[k] + f * column[k + 1];
}

}  // namespace

EopValues eop_at(double mjd_utc) {
  if (!(mjd_utc >= vEOPMJD[0])) return row(0);
  if (!(mjd_utc < vEOPMJD[EOP_ROWS - 1])) return row(EOP_ROWS - 1);
  const double m = std::floor(mjd_utc);
  const int k = static_cast<int>(m - vEOPMJD[0]);
  const double f = mjd_utc - m;
  return {interpolate(vEOPx, k, f), interpolate(vEOPy, k, f), interpolate(vUTC_MINUS_UT1, k, f)};
}

double eop_first_mjd() noexcept { return vEOPMJD[0]; }
double eop_last_mjd() noexcept { return vEOPMJD[EOP_ROWS - 1]; }
double eop_last_observed_mjd() noexcept { return EOP_LAST_OBSERVED_MJD; }

}  // namespace tempyx
