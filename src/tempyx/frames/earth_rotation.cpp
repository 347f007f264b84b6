/*
 * Evaluates the mean obliquity and the mean and apparent sidereal time from polynomials in Julian
 * centuries and a few sine and cosine terms. The overloads without a cube form it with cube_as_pow
 * and hand it on, so both routes agree bit for bit. Sidereal time is summed in seconds, reduced to
 * one day, then turned into radians.
 */
#include "tempyx/frames/earth_rotation.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

double mean_obliquity_iau1980(double centuries_tt, double centuries_cubed) {
  const double t = centuries_tt;
  return 0.40909280420293637 - 0.00022696552481142927 * t - 2.8604007185462624e-09 * (t * t) +
         8.789672038515888e-09 * centuries_cubed;
}

double mean_obliquity_iau1980(double centuries_tt) {
  return mean_obliquity_iau1980(centuries_tt, cube_as_pow(centuries_tt));
}

namespace detail {

double seconds_within_day(double seconds) {
  constexpr double DAY = SECONDS_PER_DAY;
  // Written as a negated comparison so that NaN, for which every comparison is false, also goes to
  // fmod.
  if (!(std::fabs(seconds) < 0x1p52)) return std::fmod(seconds, DAY);
  // Truncating toward zero gives r the sign of seconds: -90000 has the quotient -1.04, truncated
  // to -1, and leaves -3600.
  double r = seconds - DAY * std::trunc(seconds / DAY);
  if (seconds > 0) {
    if (r < 0) r += DAY;
    if (r >= DAY) r -= DAY;
  } else {
    if (r > 0) r -= DAY;
    if (r <= -DAY) r += DAY;
  }
  // For -86400 the subtraction gives +0, where fmod returns -0.
  return r == 0 ? std::copysign(0.0, seconds) : r;
}

}  // namespace detail

double gmst_iau1982(double jd_ut1) {
  const double tu = (jd_ut1 - JD_J2000) / DAYS_PER_JULIAN_CENTURY;
  const double theta_seconds =
      67310.54841 + 3164400184.812866 * tu + 0.093104 * (tu * tu) - 6.2e-06 * cube_as_pow(tu);
  // A remainder of -3600 s becomes about -0.2618 rad.
  return detail::seconds_within_day(theta_seconds) / SECONDS_PER_DAY * 2 * PI;
}

double gast_iau1994_from_terms(double gmst, double delta_psi, double cos_mean_obliquity,
                               double sin_omega, double sin_two_omega) {
  // 0.00264" and 0.000063" in radians.
  constexpr double SIN_OMEGA = 1.279908118129175e-08;
  constexpr double SIN_TWO_OMEGA = 3.0543261909900767e-10;
  return gmst + delta_psi * cos_mean_obliquity + SIN_OMEGA * sin_omega +
         SIN_TWO_OMEGA * sin_two_omega;
}

double gast_iau1994(double gmst, double delta_psi, double mean_obliquity, double centuries_tt,
                    double centuries_cubed) {
  const double omega = moon_node_longitude(centuries_tt, centuries_cubed);
  return gast_iau1994_from_terms(gmst, delta_psi, platform::cos_of(mean_obliquity),
                                 platform::sin_of(omega), platform::sin_of(2 * omega));
}

double gast_iau1994(double gmst, double delta_psi, double mean_obliquity, double centuries_tt) {
  return gast_iau1994(gmst, delta_psi, mean_obliquity, centuries_tt, cube_as_pow(centuries_tt));
}

}  // namespace tempyx
