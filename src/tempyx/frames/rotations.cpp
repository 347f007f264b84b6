#include "tempyx/frames/rotations.hpp"

#include <cmath>

namespace tempyx {

Eigen::Matrix3d rot1(double angle) { return rot1(cos_sin(angle)); }

Eigen::Matrix3d rot1(const CosSin& angle) {
  const double c = angle.c;
  const double s = angle.s;
  Eigen::Matrix3d m;
  m << 1, 0, 0,  //
      0, c, s,   //
      0, -s, c;
  return m;
}

Eigen::Matrix3d rot2(double angle) { return rot2(cos_sin(angle)); }

Eigen::Matrix3d rot2(const CosSin& angle) {
  const double c = angle.c;
  const double s = angle.s;
  Eigen::Matrix3d m;
  m << c, 0, -s,  //
      0, 1, 0,    //
      s, 0, c;
  return m;
}

Eigen::Matrix3d rot3(double angle) { return rot3(cos_sin(angle)); }

Eigen::Matrix3d rot3(const CosSin& angle) {
  const double c = angle.c;
  const double s = angle.s;
  Eigen::Matrix3d m;
  m << c, s, 0,  //
      -s, c, 0,  //
      0, 0, 1;
  return m;
}

Eigen::MatrixXd r1(double angle) { return rot1(angle); }
Eigen::MatrixXd r2(double angle) { return rot2(angle); }
Eigen::MatrixXd r3(double angle) { return rot3(angle); }

}  // namespace tempyx
