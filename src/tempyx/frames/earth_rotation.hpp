#pragma once

// Sidereal time and the mean obliquity of the ecliptic (IAU 1976/1982 models).

namespace tempyx {

// Mean obliquity of the ecliptic (IAU 1980), radians, at centuries_tt Julian
// centuries of TT since J2000.0: 23.43929111 deg - 46.8150" T - 0.00059" T^2
// + 0.001813" T^3.
double mean_obliquity_iau1980(double centuries_tt);
// The same with T^3 given: centuries_cubed must be std::pow(centuries_tt, 3),
// so that an instant forms that power once for all its polynomials.
double mean_obliquity_iau1980(double centuries_tt, double centuries_cubed);

// Greenwich mean sidereal time (IAU 1982), radians, at the Julian date jd_ut1
// on the UT1 scale: the GMST polynomial in seconds, reduced with fmod to one
// day keeping its sign, so the result lies in (-2 pi, 2 pi) and is negative
// before about 1999-12-31 17:21 UT1.  It is not wrapped into [0, 2 pi).
double gmst_iau1982(double jd_ut1);

// Greenwich apparent sidereal time, radians: gmst plus the equation of the
// equinoxes of the IAU 1994 resolution, delta_psi cos(mean_obliquity)
// + 0.00264" sin(Omega) + 0.000063" sin(2 Omega), with Omega the Moon's node
// at centuries_tt.  The mean (not the true) obliquity multiplies delta_psi.
// The sines and the cosine are sin_of's and cos_of's (trig.hpp), as the
// nutation series and the set-up of many instants form them four at a time.
// Not wrapped.
double gast_iau1994(double gmst, double delta_psi, double mean_obliquity, double centuries_tt);
// The same with T^3 given (centuries_cubed = std::pow(centuries_tt, 3)).
double gast_iau1994(double gmst, double delta_psi, double mean_obliquity, double centuries_tt,
                    double centuries_cubed);
// The same from its sines and cosine: cos_mean_obliquity =
// cos_of(mean_obliquity), sin_omega = sin_of(Omega) and sin_two_omega =
// sin_of(2 * Omega), Omega the Moon's node (moon_node_longitude).
double gast_iau1994_from_terms(double gmst, double delta_psi, double cos_mean_obliquity,
                               double sin_omega, double sin_two_omega);

namespace detail {

// std::fmod(seconds, 86400) bit for bit: the remainder of a day, with the
// sign of seconds (a zero remainder too), without the library's general long
// division.  Below 2^52 s every step is exact: the multiple 86400 q is an
// integer below 2^53 and seconds - 86400 q is exact by Sterbenz's lemma; the
// sign corrections guard against a quotient rounded across a whole day.
// Larger, infinite and NaN values go to fmod.
double seconds_within_day(double seconds);

}  // namespace detail

}  // namespace tempyx
