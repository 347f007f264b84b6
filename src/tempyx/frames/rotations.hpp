#pragma once

// Elementary frame rotations.
//
// Each turns the coordinate axes (not the vector) counter-clockwise by angle
// radians about axis 1, 2 or 3 as seen from the positive end of that axis, so
// that r_new = R * r_old.  With c = cos(angle), s = sin(angle), by rows:
//   r1: (1, 0, 0), (0, c, s), (0, -s, c)
//   r2: (c, 0, -s), (0, 1, 0), (s, 0, c)
//   r3: (c, s, 0), (-s, c, 0), (0, 0, 1)

#include <Eigen/Core>
#include <cmath>

#include "tempyx/platform/math.hpp"

namespace tempyx {

// The cosine and sine of one angle (V = double) or of one angle per lane
// (V = platform::Lanes4), formed once for every rotation by that angle.
template <typename V>
struct CosSinOf {
  V c;
  V s;
};
using CosSin = CosSinOf<double>;

// cos_of(angle) and sin_of(angle) (platform/math.hpp): the values of the form
// chosen for this CPU, which the frame chain of many instants gives that
// angle too.
inline CosSin cos_sin(double angle) {
  return CosSin{platform::cos_of(angle), platform::sin_of(angle)};
}

// Fixed-size forms, used by the frame matrices (no heap allocation).
Eigen::Matrix3d rot1(double angle);
Eigen::Matrix3d rot2(double angle);
Eigen::Matrix3d rot3(double angle);
// The same from the angle's cosine and sine.
Eigen::Matrix3d rot1(const CosSin& angle);
Eigen::Matrix3d rot2(const CosSin& angle);
Eigen::Matrix3d rot3(const CosSin& angle);

// Dynamically sized 3 x 3 forms for native callers; same values as rot1..rot3.
Eigen::MatrixXd r1(double angle);
Eigen::MatrixXd r2(double angle);
Eigen::MatrixXd r3(double angle);

}  // namespace tempyx
