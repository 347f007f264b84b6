#pragma once

// IAU 1980 nutation: the 106-term series in longitude and obliquity of
// Seidelmann, "1980 IAU Theory of Nutation: the final report of the IAU
// Working Group on Nutation", Celestial Mechanics 27, 79-106 (1982), with
// the coefficients of the Explanatory Supplement to the Astronomical Almanac
// (1992), Table 3.222.1 (data/nutation_table.hpp).  Meant for dates within a
// few centuries of J2000.0, where the series' truncation (terms below
// 0.0001") and its fundamental arguments hold; the IAU 1980 model itself
// departs from VLBI observation by tens of milliarcseconds (the celestial
// pole offsets that the IERS publishes, not applied here).

#include <array>

#include "tempyx/platform/lanes.hpp"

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
//   l  = 2 pi (0.374897 + 0.03629164709 d),  l' = 2 pi (0.993126 + 0.0027377785 d),
// d = 36525 T days of TT: linear in time, in turns per day.  They are not the
// IAU 1980 polynomials (Seidelmann 1982, as ERFA's eraNut80 evaluates them):
// over 1972-2030 this l lies 0.2" to 3.0" and this l' 7.6" to 9.4" below
// those, and l' times the 1.43" annual term accounts for most of what
// separates this library's nutation from ERFA's (a few tenths of a
// milliarcsecond).
//   F = 335779.526232" + 1739527262.8478" T - 12.7512" T^2 - 0.001037" T^3 + 0.00000417" T^4,
//   D = 1072260.70369" + 1602961601.209" T - 6.3706" T^2 + 0.00693" T^3 - 0.00003169" T^4,
//   Omega = 450160.398036" - 6962890.5431" T + 7.4722" T^2 + 0.007702" T^3 - 0.00005939" T^4:
// the polynomials of Simon et al., A&A 282, 663 (1994), as the IERS
// Conventions (2003) give them, except D's T^3 coefficient, 0.00693" where
// those have 0.006593"; within 0.8" of the IAU 1980 polynomials over
// 1972-2030.  Evaluated in nested form, ((c4 T^3 + c3 T^2 + c2 T + c1) T
// + c0), and divided by RAD_TO_ARCSECOND.
FundamentalArguments fundamental_arguments(double centuries_tt);
// The same with T^3 given (centuries_cubed = std::pow(centuries_tt, 3)).
FundamentalArguments fundamental_arguments(double centuries_tt, double centuries_cubed);

// Mean longitude of the Moon's ascending node (radians, unreduced) at
// centuries_tt: the same Omega as in fundamental_arguments.
double moon_node_longitude(double centuries_tt);
// The same with T^3 given (centuries_cubed = std::pow(centuries_tt, 3)).
double moon_node_longitude(double centuries_tt, double centuries_cubed);

// Nutation in longitude and in obliquity, {delta_psi, delta_epsilon}, radians,
// from the full 106-term IAU 1980 series (Seidelmann 1982) at centuries_tt
// Julian centuries of TT since J2000.0:
//   delta_psi = sum over rows of (A + A' T) sin(a),  delta_epsilon = sum of (B + B' T) cos(a),
// a = PL l + PLPRIME l' + PF F + PD D + POMEGA Omega, the amplitudes in
// 0.0001" converted by / 36000000 * pi / 180.  Every row is evaluated;
// nothing is cached between calls.  Only the five fundamental arguments
// (unreduced, as fundamental_arguments gives them) go through sine and
// cosine; each row's sine and cosine follow from theirs by angle addition.
// Agrees with nutation_iau1980_direct to 1e-15 rad for |T| <= 1 and 1e-14 rad
// for |T| <= 10.  The sines and cosines are those of the form chosen for this
// CPU (platform/math.hpp).  No heap allocation.
std::array<double, 2> nutation_iau1980(double centuries_tt);

// The nutation of nutation_iau1980 with what sidereal time shares with it,
// for one instant (V = double) or one per lane (V = platform::Lanes4): the
// Moon's node Omega (radians, unreduced, moon_node_longitude) and its sine
// as the series takes it from its source of sines (platform::sin_of's value
// on the form chosen for this CPU).
template <typename V>
struct NutationTermsOf {
  V delta_psi;      // nutation in longitude, radians
  V delta_epsilon;  // nutation in obliquity, radians
  V omega;          // mean longitude of the Moon's ascending node, radians
  V sin_omega;      // sine of omega, as above
};
using NutationTerms = NutationTermsOf<double>;

// nutation_iau1980 with T^3 given (centuries_cubed = std::pow(centuries_tt,
// 3)), bit for bit, and its shared terms.  No heap allocation.
NutationTerms nutation_iau1980_terms(double centuries_tt, double centuries_cubed);

// nutation_iau1980_terms for platform::LANES instants at once, one per
// vector lane: terms[j] is bit for bit nutation_iau1980_terms(centuries_tt[j],
// centuries_cubed[j]).
void nutation_iau1980_terms_batch(const double (&centuries_tt)[platform::LANES],
                                  const double (&centuries_cubed)[platform::LANES],
                                  NutationTerms (&terms)[platform::LANES]);

// The same series evaluated term by term, Delta psi = sum of amplitude * sin
// and Delta epsilon = sum of amplitude * cos of each row's argument
// PL l + PLPRIME l' + PF F + PD D + POMEGA Omega, with std::sin and std::cos:
// one sine and one cosine per row.  Kept as the reference for the fast
// evaluation above.
std::array<double, 2> nutation_iau1980_direct(double centuries_tt);

}  // namespace tempyx
