#include "tempyx/frames/frame_matrices.hpp"

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/frame_chain.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

Eigen::Matrix3d product_3x3(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
  return frame_chain::matrix_of(
      frame_chain::product(frame_chain::rows_of(a), frame_chain::rows_of(b)));
}

// The one-instant forms multiply the elementary rotations through
// product_3x3, out of line: inlined, a compiler may turn a + x * (-y) into
// a - x * y, which passes a NaN y on with the other sign.  The four-instant
// forms (dispatch.cpp) take a lane with a pole coordinate that is not finite
// from here.
Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec) {
  frame_chain::to_radians(px_arcsec);
  frame_chain::to_radians(py_arcsec);
  return product_3x3(rot2(-px_arcsec), rot1(-py_arcsec));
}

Eigen::Matrix3d earth_rotation_matrix(double gmst) { return rot3(gmst); }

Eigen::Matrix3d equinox_matrix(double delta_psi, double mean_obliquity) {
  return rot3(delta_psi * platform::cos_of(mean_obliquity));
}

Eigen::Matrix3d equinox_matrix(double delta_psi, const CosSin& mean_obliquity) {
  return rot3(delta_psi * mean_obliquity.c);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, double delta_epsilon, double delta_psi) {
  return nutation_matrix(mean_obliquity, cos_sin(mean_obliquity), delta_epsilon, delta_psi);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, const CosSin& mean_obliquity_cos_sin,
                                double delta_epsilon, double delta_psi) {
  const Eigen::Matrix3d a = product_3x3(rot1(-mean_obliquity - delta_epsilon), rot3(-delta_psi));
  return product_3x3(a, rot1(mean_obliquity_cos_sin));
}

Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt) {
  const frame_chain::PrecessionAngles<double> angles =
      frame_chain::precession_angles_iau1976(centuries_tt);
  const Eigen::Matrix3d a = product_3x3(rot3(-angles.z), rot2(angles.theta));
  return product_3x3(a, rot3(-angles.zeta));
}

}  // namespace tempyx
