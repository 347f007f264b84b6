#include "tempyx/frames/frame_matrices.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/rotations.hpp"

namespace tempyx {

namespace {
// Arcseconds to radians through degrees: / 3600, then * pi / 180.
double arcseconds_to_radians(double arcseconds) { return arcseconds / 3600 * PI / 180; }
}  // namespace

Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec) {
  const double xp = arcseconds_to_radians(px_arcsec);
  const double yp = arcseconds_to_radians(py_arcsec);
  return rot2(-xp) * rot1(-yp);
}

Eigen::Matrix3d earth_rotation_matrix(double gmst) { return rot3(gmst); }

Eigen::Matrix3d equinox_matrix(double delta_psi, double mean_obliquity) {
  return rot3(delta_psi * std::cos(mean_obliquity));
}

Eigen::Matrix3d equinox_matrix(double delta_psi, const CosSin& mean_obliquity) {
  return rot3(delta_psi * mean_obliquity.c);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, double delta_epsilon, double delta_psi) {
  return nutation_matrix(mean_obliquity, cos_sin(mean_obliquity), delta_epsilon, delta_psi);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, const CosSin& mean_obliquity_cos_sin,
                                double delta_epsilon, double delta_psi) {
  const Eigen::Matrix3d a = rot1(-mean_obliquity - delta_epsilon) * rot3(-delta_psi);
  return a * rot1(mean_obliquity_cos_sin);
}

Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt) {
  const double t = centuries_tt;
  const double t2 = t * t;
  const double t3 = cube_as_pow(t);
  const double zeta = arcseconds_to_radians(2306.2181 * t + 0.30188 * t2 + 0.017998 * t3);
  const double z = arcseconds_to_radians(2306.2181 * t + 1.09468 * t2 + 0.018203 * t3);
  const double theta = arcseconds_to_radians(2004.3109 * t - 0.42665 * t2 - 0.041833 * t3);
  const Eigen::Matrix3d a = rot3(-z) * rot2(theta);
  return a * rot3(-zeta);
}

}  // namespace tempyx
