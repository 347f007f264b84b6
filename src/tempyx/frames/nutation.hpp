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
// The same with T^3 given (centuries_cubed = std::pow(centuries_tt, 3)).
double moon_node_longitude(double centuries_tt, double centuries_cubed);

// Nutation in longitude and in obliquity, {delta_psi, delta_epsilon}, radians,
// from the full 106-term IAU 1980 series at centuries_tt Julian centuries of
// TT since J2000.0.  Every row is evaluated; nothing is cached between calls.
// Only the five fundamental arguments (unreduced, as fundamental_arguments
// gives them) go through sine and cosine; each row's sine and cosine follow
// from theirs by angle addition.  Agrees with nutation_iau1980_direct to
// 1e-15 rad for |T| <= 1 and 1e-14 rad for |T| <= 10.  No heap allocation.
std::array<double, 2> nutation_iau1980(double centuries_tt);

namespace detail {

// nutation_iau1980 as evaluated on CPUs without AVX2 (plain x86-64 code, the C
// library's scalar sine and cosine); there nutation_iau1980 runs exactly this.
// Exposed so that both forms can be tested on any CPU.
std::array<double, 2> nutation_iau1980_portable(double centuries_tt);

}  // namespace detail

// The same series evaluated term by term, Delta psi = sum of amplitude * sin
// and Delta epsilon = sum of amplitude * cos of each row's argument
// PL l + PLPRIME l' + PF F + PD D + POMEGA Omega: one sine and one cosine per
// row.  Kept as the reference for the fast evaluation above.
std::array<double, 2> nutation_iau1980_direct(double centuries_tt);

}  // namespace tempyx
