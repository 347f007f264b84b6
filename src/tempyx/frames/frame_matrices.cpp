/*
 * Builds the chain's rotations as Eigen matrices from rot1, rot2 and rot3, multiplying only
 * through product_3x3 so that one order of summation holds throughout. The product, the arcsecond
 * conversion and the precession angles come from frame_chain, which the written-out chain also
 * uses, so a change there reaches both.
 */
#include "tempyx/frames/frame_matrices.hpp"

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/frame_chain.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace {

using frame_chain::Rows;

// to_radians works in place, so the by-value parameter serves as its scratch copy.
double arcseconds_to_radians(double arcseconds) {
  frame_chain::to_radians(arcseconds);
  return arcseconds;
}

Rows<double> rows_of(const Eigen::Matrix3d& a) {
  Rows<double> r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = a(i, j);
  }
  return r;
}

}  // namespace

Eigen::Matrix3d product_3x3(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
  // Copying by (row, column) keeps Eigen's storage order from mattering.
  const Rows<double> c = frame_chain::product(rows_of(a), rows_of(b));
  Eigen::Matrix3d result;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) result(i, j) = c.m[i][j];
  }
  return result;
}

Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec) {
  const double xp = arcseconds_to_radians(px_arcsec);
  const double yp = arcseconds_to_radians(py_arcsec);
  return product_3x3(rot2(-xp), rot1(-yp));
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
  // The grouping must stay left to right, as in j2000_to_itrf_rows: rounded products are not
  // associative, and regrouping could change the last bits.
  const Eigen::Matrix3d a = product_3x3(rot1(-mean_obliquity - delta_epsilon), rot3(-delta_psi));
  return product_3x3(a, rot1(mean_obliquity_cos_sin));
}

Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt) {
  const frame_chain::PrecessionAngles<double> angles =
      frame_chain::precession_angles_iau1976(centuries_tt);
  // The rightmost factor acts first on a vector: -zeta, then theta, then -z.
  const Eigen::Matrix3d a = product_3x3(rot3(-angles.z), rot2(angles.theta));
  return product_3x3(a, rot3(-angles.zeta));
}

}  // namespace tempyx
