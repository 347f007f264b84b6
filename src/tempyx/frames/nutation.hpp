#pragma once

// IAU 1980 nutation: the 106-term series in longitude and obliquity.

#include <array>

namespace tempyx {

// Delaunay arguments of the IAU 1980 theory, radians, not reduced to one turn.
struct FundamentalArguments {
  double l;       // mean anomaly of the Moon
  double lprime;  // mean anomaly of the Sun
  double f;       // mean argument of latitude of the Moon, F
  double d;       // mean elongation of the Moon from the Sun, D
  double omega;   // mean longitude of the Moon's ascending node, Omega
};

// The five arguments at centuries_tt Julian centuries of TT since J2000.0.
// l and l' are linear in days of TT (fractions of a turn per day); F, D and
// Omega are the quartic arcsecond polynomials of the IAU 1980 theory,
// evaluated in nested form and divided by RAD_TO_ARCSECOND.
FundamentalArguments fundamental_arguments(double centuries_tt);

// Mean longitude of the Moon's ascending node (radians, unreduced) at
// centuries_tt: the same Omega as in fundamental_arguments.
double moon_node_longitude(double centuries_tt);

// Nutation in longitude and in obliquity, {delta_psi, delta_epsilon}, radians,
// from the full 106-term IAU 1980 series at centuries_tt Julian centuries of
// TT since J2000.0.  Every row is evaluated; nothing is cached.
std::array<double, 2> nutation_iau1980(double centuries_tt);

// The same series evaluated term by term with one sine and one cosine per
// row.  Kept as the reference for the fast evaluation above.
std::array<double, 2> nutation_iau1980_direct(double centuries_tt);

}  // namespace tempyx
