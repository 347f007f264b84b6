#pragma once

// Sidereal time and the mean obliquity of the ecliptic (IAU 1976/1982 models).

namespace tempyx {

// Mean obliquity of the ecliptic (IAU 1980), radians, at centuries_tt Julian
// centuries of TT since J2000.0: 23.43929111 deg - 46.8150" T - 0.00059" T^2
// + 0.001813" T^3 (Lieske, Lederle, Fricke and Morando, A&A 58, 1-16, 1977,
// with the IAU 1976 constants; Explanatory Supplement 1992, eq. 3.222-1).
// The IAU 2006 obliquity (P03) starts 0.042" lower at J2000.0.
double mean_obliquity_iau1980(double centuries_tt);
// The same with T^3 given: centuries_cubed must be std::pow(centuries_tt, 3),
// so that an instant forms that power once for all its polynomials.
double mean_obliquity_iau1980(double centuries_tt, double centuries_cubed);

// Greenwich mean sidereal time (IAU 1982), radians, at the Julian date jd_ut1
// on the UT1 scale: 67310.54841 s + 3164400184.812866 s Tu + 0.093104 s Tu^2
// - 6.2e-6 s Tu^3, Tu = (jd_ut1 - 2451545) / 36525, reduced with fmod to one
// day keeping its sign, so the result lies in (-2 pi, 2 pi) and is negative
// before about 1999-12-31 17:21 UT1.  It is not wrapped into [0, 2 pi).  The
// expression of Aoki, Guinot, Kaplan, Kinoshita, McCarthy and Seidelmann,
// "The new definition of universal time", A&A 105, 359-361 (1982), for GMST
// at 0h UT1 (24110.54841 s + 8640184.812866 s Tu + ...), with the day's
// rotation added, (876600 h) Tu + 12 h, so that it holds at any time of day
// (the form that Vallado et al., AIAA 2006-6753, use for TEME).
double gmst_iau1982(double jd_ut1);

// Greenwich apparent sidereal time, radians: gmst plus the equation of the
// equinoxes of IAU 1994 Resolution C7 (Capitaine and Gontier, A&A 275,
// 645-650, 1993), delta_psi cos(mean_obliquity) + 0.00264" sin(Omega)
// + 0.000063" sin(2 Omega), with Omega the Moon's node at centuries_tt; the
// IAU applies the two Omega terms from 1997 February 27 on, this form at
// every date.  The mean (not the true) obliquity multiplies delta_psi.  The
// sines and the cosine are platform::sin_of's and cos_of's, the values the
// nutation series and the set-up of many instants take too.  Not wrapped.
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
