#pragma once

// Rotation matrices between the celestial and terrestrial frames of the
// IAU 1976/1980 (equinox-based) system: J2000 -> MOD (precession) -> TOD
// (nutation) -> TEME (equation of the equinoxes) -> GTOD (sidereal time)
// -> ITRF (polar motion), the chain of Vallado, Crawford, Hujsak and
// Kelso, "Revisiting Spacetrack Report #3", AIAA 2006-6753 (2006), with TEME
// as defined there (the true equator and the mean equinox of date).  Every
// matrix M maps components in its source frame to its target frame,
// r_target = M * r_source; each is a rotation, so its inverse is its
// transpose.

#include <Eigen/Core>

#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/lanes.hpp"

namespace tempyx {

// The 3 x 3 product a * b with each entry's three terms summed in one fixed
// order, every operation rounded on its own (no fused multiply-add): rows 0
// and 1 as (a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j, row 2 as
// a_20 b_0j + (a_21 b_1j + a_22 b_2j).  That is the order of Eigen's
// fixed-size product with SSE2, so on x86-64 the two agree bit for bit; on
// other targets Eigen may fuse or reorder, and this product is the one every
// frame matrix and every bit-for-bit guarantee below rests on.
Eigen::Matrix3d product_3x3(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b);

// GTOD -> ITRF, polar motion: r2(-xp) * r1(-yp), with xp, yp the pole
// coordinates px_arcsec, py_arcsec (the IERS x and y) converted to radians;
// to first order it carries the GTOD pole (0, 0, 1) to (xp, -yp, 1).  The
// classical form of the IAU 1976/1980 system, as Vallado et al. (2006, AIAA
// 2006-6753) take it; the IERS Conventions (2003) matrix W = R3(-s') R2(xp)
// R1(yp) (ITRF to the intermediate frame) takes the two small rotations in
// the other order (a difference below 1e-11 rad) and adds the TIO locator
// s' = -0.000047" T (2.3e-10 rad a century).
Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec);

// TEME -> GTOD, Earth rotation: r3(gmst), gmst in radians (gmst_iau1982 as
// set up; Vallado et al. 2006 turn TEME into the pseudo-Earth-fixed frame by
// GMST alone, as here).
Eigen::Matrix3d earth_rotation_matrix(double gmst);

// TOD -> TEME, equation of the equinoxes without its Omega terms:
// r3(delta_psi * cos(mean_obliquity)), radians.  TEME's equinox is the mean
// equinox measured along the true equator (Vallado et al. 2006, AIAA
// 2006-6753): the classical equation of the equinoxes, without the
// 0.00264" sin Omega and 0.000063" sin 2 Omega terms of IAU 1994 Resolution
// C7 that GAST includes (gast_iau1994).
Eigen::Matrix3d equinox_matrix(double delta_psi, double mean_obliquity);
// The same with the mean obliquity's cosine and sine given.
Eigen::Matrix3d equinox_matrix(double delta_psi, const CosSin& mean_obliquity);

// MOD -> TOD, IAU 1980 nutation: r1(-eps - delta_epsilon) * r3(-delta_psi)
// * r1(eps), eps the mean obliquity; all radians (the nutation matrix of the
// Explanatory Supplement 1992, sec. 3.222, with Seidelmann's 1980 series).
Eigen::Matrix3d nutation_matrix(double mean_obliquity, double delta_epsilon, double delta_psi);
// The same with the mean obliquity's cosine and sine given too
// (cos_sin(mean_obliquity)), for a caller that shares them.
Eigen::Matrix3d nutation_matrix(double mean_obliquity, const CosSin& mean_obliquity_cos_sin,
                                double delta_epsilon, double delta_psi);

// J2000 -> MOD, IAU 1976 precession from J2000.0 to centuries_tt Julian
// centuries of TT: r3(-z) * r2(theta) * r3(-zeta) with
//   zeta  = 2306.2181" T + 0.30188" T^2 + 0.017998" T^3
//   z     = 2306.2181" T + 1.09468" T^2 + 0.018203" T^3
//   theta = 2004.3109" T - 0.42665" T^2 - 0.041833" T^3,
// the angles of Lieske, Lederle, Fricke and Morando, A&A 58, 1-16 (1977),
// with the starting epoch at J2000.0 (Lieske 1979, A&A 73, 282, gives them
// for any two epochs); the IAU 1976 precession, good to a few milliarcseconds
// for a few centuries either side of J2000.0, worse beyond.
Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt);

// ITRF -> J2000, the whole chain of one instant: the transpose of
//   polar_motion_matrix(px_arcsec, py_arcsec) * earth_rotation_matrix(gmst)
//   * equinox_matrix(delta_psi, mean_obliquity)
//   * nutation_matrix(mean_obliquity, delta_epsilon, delta_psi)
//   * precession_matrix_iau1976(centuries_tt),
// multiplied left to right by product_3x3, bit for bit.
// Angles in radians as above, pole coordinates in arcseconds.  Each product
// is written out without its structural zero and unit terms, keeping every
// other operation and its order; that leaves every value unchanged except,
// possibly, the sign of a zero, and those reach only entries that are zeros
// themselves.  So where an entry comes out zero, infinite or NaN, the result
// is not written and false is returned: the caller forms the chain with
// product_3x3 instead.  No heap allocation.
bool itrf_to_j2000_written_out(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                               double delta_epsilon, double mean_obliquity, double centuries_tt,
                               Eigen::Matrix3d& result);

// The chain's inputs for one instant, as itrf_to_j2000_written_out takes them.
struct ChainInputs {
  double px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt;
};

// itrf_to_j2000_written_out of platform::LANES instants at once, in[j]
// giving the inputs of instant j and out[0 .. LANES - 1] their matrices:
// out[j] is written, bit for bit as for that instant alone, where the
// one-instant form would write it, and bit j of the result is then set; the
// other matrices are left as they are.  The chain's arithmetic takes one
// vector operation for the four instants on CPUs with AVX2.  No heap
// allocation.
unsigned itrf_to_j2000_written_out_lanes(const ChainInputs (&in)[platform::LANES],
                                         Eigen::Matrix3d* out);

}  // namespace tempyx
