#include "tempyx/frames/state_vectors.hpp"

namespace tempyx {

namespace {

// m x, each component (m_i0 x_0 + m_i1 x_1) + m_i2 x_2.
Eigen::Vector3d times(const Eigen::Matrix3d& m, const Eigen::Vector3d& x) {
  Eigen::Vector3d y;
  for (int i = 0; i < 3; ++i) y(i) = (m(i, 0) * x(0) + m(i, 1) * x(1)) + m(i, 2) * x(2);
  return y;
}

// m^T x, each component (m_0i x_0 + m_1i x_1) + m_2i x_2.
Eigen::Vector3d transpose_times(const Eigen::Matrix3d& m, const Eigen::Vector3d& x) {
  Eigen::Vector3d y;
  for (int i = 0; i < 3; ++i) y(i) = (m(0, i) * x(0) + m(1, i) * x(1)) + m(2, i) * x(2);
  return y;
}

}  // namespace

StateVector teme_to_itrf_state(const Eigen::Matrix3d& earth_rotation,
                               const Eigen::Matrix3d& polar_motion, const StateVector& teme) {
  const Eigen::Vector3d r_pef = times(earth_rotation, teme.position);
  Eigen::Vector3d v_pef = times(earth_rotation, teme.velocity);
  // - omega x r_PEF = (omega r_y, -omega r_x, 0).
  v_pef(0) = v_pef(0) + EARTH_ROTATION_RATE * r_pef(1);
  v_pef(1) = v_pef(1) - EARTH_ROTATION_RATE * r_pef(0);
  return {times(polar_motion, r_pef), times(polar_motion, v_pef)};
}

StateVector itrf_to_teme_state(const Eigen::Matrix3d& earth_rotation,
                               const Eigen::Matrix3d& polar_motion, const StateVector& itrf) {
  const Eigen::Vector3d r_pef = transpose_times(polar_motion, itrf.position);
  Eigen::Vector3d v_pef = transpose_times(polar_motion, itrf.velocity);
  // + omega x r_PEF = (-omega r_y, omega r_x, 0).
  v_pef(0) = v_pef(0) - EARTH_ROTATION_RATE * r_pef(1);
  v_pef(1) = v_pef(1) + EARTH_ROTATION_RATE * r_pef(0);
  return {transpose_times(earth_rotation, r_pef), transpose_times(earth_rotation, v_pef)};
}

}  // namespace tempyx
