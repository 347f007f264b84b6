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
// The same with T^3 given (centuries_cubed = std::pow(centuries_tt, 3)).
FundamentalArguments fundamental_arguments(double centuries_tt, double centuries_cubed);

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

// The nutation of nutation_iau1980 with what sidereal time shares with it:
// the Moon's node Omega (radians, unreduced, moon_node_longitude) and its sine
// as the series takes it: sin_of(Omega) (trig.hpp) on the form chosen for
// this CPU, std::sin(Omega) on the portable one.
struct NutationTerms {
  double delta_psi;      // nutation in longitude, radians
  double delta_epsilon;  // nutation in obliquity, radians
  double omega;          // mean longitude of the Moon's ascending node, radians
  double sin_omega;      // sine of omega, as above
};

// nutation_iau1980 with T^3 given (centuries_cubed = std::pow(centuries_tt,
// 3)), bit for bit, and its shared terms.  No heap allocation.
NutationTerms nutation_iau1980_terms(double centuries_tt, double centuries_cubed);

// Instants whose series are evaluated together, one per vector lane.
constexpr int NUTATION_BATCH = 4;

// nutation_iau1980_terms for NUTATION_BATCH instants at once (in vector
// registers; the sines and cosines of the five arguments from libmvec where
// the one-instant form takes them from there): terms[j] is bit for bit
// nutation_iau1980_terms(centuries_tt[j], centuries_cubed[j]).
void nutation_iau1980_terms_batch(const double (&centuries_tt)[NUTATION_BATCH],
                                  const double (&centuries_cubed)[NUTATION_BATCH],
                                  NutationTerms (&terms)[NUTATION_BATCH]);

namespace detail {

// The portable forms (plain C++, the library's own sine and cosine) of the
// two functions above, which run exactly these on CPUs without AVX2 and in
// builds without multiversioning.  Exposed so that both forms can be tested
// on any CPU.
NutationTerms nutation_iau1980_terms_portable(double centuries_tt, double centuries_cubed);
void nutation_iau1980_terms_batch_portable(const double (&centuries_tt)[NUTATION_BATCH],
                                           const double (&centuries_cubed)[NUTATION_BATCH],
                                           NutationTerms (&terms)[NUTATION_BATCH]);

// nutation_iau1980 as evaluated on CPUs without AVX2 (plain C++, the
// library's own sine and cosine); there nutation_iau1980 runs exactly this.
// Exposed so that both forms can be tested on any CPU.
std::array<double, 2> nutation_iau1980_portable(double centuries_tt);

}  // namespace detail

// The same series evaluated term by term, Delta psi = sum of amplitude * sin
// and Delta epsilon = sum of amplitude * cos of each row's argument
// PL l + PLPRIME l' + PF F + PD D + POMEGA Omega: one sine and one cosine per
// row.  Kept as the reference for the fast evaluation above.
std::array<double, 2> nutation_iau1980_direct(double centuries_tt);

}  // namespace tempyx
