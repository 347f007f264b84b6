#include "tempyx/frames/nutation.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"

namespace tempyx {

namespace {

// Amplitude unit of the table, 0.0001 arcsecond, to radians: divide by
// 36000000 (to degrees), then multiply by pi / 180.
double amplitude_to_radians(double amplitude) { return amplitude / 36000000 * PI / 180; }

// Quartic polynomial c0 + c1 T + c2 T^2 + c3 T^3 + c4 T^4 in arcseconds,
// nested as ((c4 T^3 + c3 T^2 + c2 T + c1) T + c0), converted to radians.
double arcsecond_quartic(double c0, double c1, double c2, double c3, double c4, double t) {
  const double t2 = t * t;
  const double t3 = std::pow(t, 3);
  return ((c4 * t3 + c3 * t2 + c2 * t + c1) * t + c0) / RAD_TO_ARCSECOND;
}

}  // namespace

double moon_node_longitude(double centuries_tt) {
  return arcsecond_quartic(450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939,
                           centuries_tt);
}

FundamentalArguments fundamental_arguments(double centuries_tt) {
  const double t = centuries_tt;
  const double days = DAYS_PER_JULIAN_CENTURY * t;
  FundamentalArguments a;
  a.l = 2 * PI * (0.374897 + 0.03629164709 * days);
  a.lprime = 2 * PI * (0.993126 + 0.0027377785 * days);
  a.f = arcsecond_quartic(335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417, t);
  a.d = arcsecond_quartic(1072260.70369, 1602961601.209, -6.3706, 0.00693, -0.00003169, t);
  a.omega = moon_node_longitude(t);
  return a;
}

std::array<double, 2> nutation_iau1980_direct(double centuries_tt) {
  const double t = centuries_tt;
  const FundamentalArguments a = fundamental_arguments(t);
  double delta_psi = 0;
  double delta_epsilon = 0;
  for (int i = 0; i < NUTATION_ROWS; ++i) {
    const double argument =
        PL[i] * a.l + PLPRIME[i] * a.lprime + PF[i] * a.f + PD[i] * a.d + POMEGA[i] * a.omega;
    delta_psi += amplitude_to_radians(P6[i] + P7[i] * t) * std::sin(argument);
    delta_epsilon += amplitude_to_radians(P8[i] + P9[i] * t) * std::cos(argument);
  }
  return {delta_psi, delta_epsilon};
}

std::array<double, 2> nutation_iau1980(double centuries_tt) {
  return nutation_iau1980_direct(centuries_tt);
}

}  // namespace tempyx
