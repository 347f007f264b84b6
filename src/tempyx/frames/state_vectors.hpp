#pragma once

// Position and velocity between the TEME frame of the SGP4 propagator and the
// ITRF: the Earth-rotation matrix of GMST (IAU 1982), the velocity of the
// rotating frame (omega x r), and polar motion.  D. A. Vallado, P. Crawford,
// R. Hujsak and T. S. Kelso, "Revisiting Spacetrack Report #3", AIAA
// 2006-6753 (2006), section "Coordinate systems" and appendix C:
//
//   r_PEF  = R r_TEME,              v_PEF  = R v_TEME - omega x r_PEF,
//   r_ITRF = W r_PEF,               v_ITRF = W v_PEF,
//
// with R = r3(gmst) (TEME -> GTOD, the pseudo Earth-fixed frame), W the
// polar-motion matrix (GTOD -> ITRF) and omega = (0, 0, EARTH_ROTATION_RATE)
// in the PEF frame.  Positions in any length unit, velocities in the same
// unit per second of UT1.

#include <Eigen/Core>

#include "tempyx/data/constants.hpp"

namespace tempyx {

// The Earth's rotation rate that the IAU 1982 GMST polynomial gives, in
// radians per second of UT1: 2 pi 1.002737909350795 / 86400, its constant
// rate 3164400184.812866 s of GMST per Julian century of UT1 (36525 x 86400
// s).  The rate of the angle that R rotates by, so that the velocity term
// belongs to the same rotation.  The polynomial's T^2 term makes the rate
// grow by 2 x 0.093104 / (36525 x 86400) = 5.9e-11 of itself per century
// (4.3e-15 rad/s): within a century of J2000 that changes omega x r by less
// than 3e-8 m/s at 7000 km (2e-7 m/s at geostationary distance), far below
// what SGP4 resolves, so the constant rate is used.
constexpr double EARTH_ROTATION_RATE = 2 * PI * 1.002737909350795 / 86400;

// A position and a velocity, components in one frame.
struct StateVector {
  Eigen::Vector3d position;  // any length unit
  Eigen::Vector3d velocity;  // the same unit per second
};

// TEME -> ITRF of one state, by earth_rotation = r3(gmst) (TEME -> GTOD) and
// polar_motion (GTOD -> ITRF), by the formulas above.  Each component is
// summed in a fixed order (no fused multiply-add), so that the same inputs
// give the same bits wherever the library is built the same.  A NaN or an
// infinity in a component spreads to what it multiplies, as in any matrix
// product.
StateVector teme_to_itrf_state(const Eigen::Matrix3d& earth_rotation,
                               const Eigen::Matrix3d& polar_motion, const StateVector& teme);

// ITRF -> TEME, the inverse: r_PEF = W^T r_ITRF, v_PEF = W^T v_ITRF,
// r_TEME = R^T r_PEF, v_TEME = R^T (v_PEF + omega x r_PEF).  Undoes
// teme_to_itrf_state to rounding.
StateVector itrf_to_teme_state(const Eigen::Matrix3d& earth_rotation,
                               const Eigen::Matrix3d& polar_motion, const StateVector& itrf);

}  // namespace tempyx
