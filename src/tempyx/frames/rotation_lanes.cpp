#include "tempyx/frames/rotation_lanes.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

using platform::LANES;

// Each lane's sine and cosine are those cos_sin (cos_of, sin_of) gives its
// angle alone: a lane's value depends on its own angle only
// (platform/math.hpp).

void polar_motion_matrix_lanes(const double (&px_arcsec)[LANES], const double (&py_arcsec)[LANES],
                               Eigen::Matrix3d* out) {
  // -xp and -yp in radians, converted as polar_motion_matrix converts them:
  // / 3600 to degrees, then * pi / 180.
  double minus_xp[LANES];
  double minus_yp[LANES];
  for (int j = 0; j < LANES; ++j) {
    minus_xp[j] = -(px_arcsec[j] / 3600 * PI / 180);
    minus_yp[j] = -(py_arcsec[j] / 3600 * PI / 180);
  }
  double sin_x[LANES], cos_x[LANES], sin_y[LANES], cos_y[LANES];
  platform::sin_cos4(minus_xp, sin_x, cos_x);
  platform::sin_cos4(minus_yp, sin_y, cos_y);
  for (int j = 0; j < LANES; ++j) {
    const double cx = cos_x[j], sx = sin_x[j], cy = cos_y[j], sy = sin_y[j];
    // Which of two NaN operands an operation passes on depends on the order
    // in which a compiler emits them: a lane with a NaN sine or cosine takes
    // polar_motion_matrix itself, so that its NaN carry the same bits.
    if (std::isnan(cx) || std::isnan(sx) || std::isnan(cy) || std::isnan(sy)) {
      out[j] = polar_motion_matrix(px_arcsec[j], py_arcsec[j]);
      continue;
    }
    // rot2(-xp) and rot1(-yp) by rows, multiplied in product_3x3's order of
    // summation with their zero and unit entries as constants: every
    // operation of that product is kept (x * 1, which is x, is all a
    // compiler may drop without contraction), so each entry and its zero's
    // sign come out as product_3x3 gives them (a sum or product of finite
    // values, zeros included, does not depend on its operands' order).
    const double a[3][3] = {{cx, 0, -sx}, {0, 1, 0}, {sx, 0, cx}};
    const double b[3][3] = {{1, 0, 0}, {0, cy, sy}, {0, -sy, cy}};
    Eigen::Matrix3d& m = out[j];
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < 2; ++r)
        m(r, c) = (a[r][0] * b[0][c] + a[r][1] * b[1][c]) + a[r][2] * b[2][c];
      m(2, c) = a[2][0] * b[0][c] + (a[2][1] * b[1][c] + a[2][2] * b[2][c]);
    }
  }
}

void earth_rotation_matrix_lanes(const double (&gmst)[LANES], Eigen::Matrix3d* out) {
  double s[LANES], c[LANES];
  platform::sin_cos4(gmst, s, c);
  // rot3's entries, written in place.
  for (int j = 0; j < LANES; ++j) {
    Eigen::Matrix3d& m = out[j];
    m(0, 0) = c[j];
    m(0, 1) = s[j];
    m(0, 2) = 0;
    m(1, 0) = -s[j];
    m(1, 1) = c[j];
    m(1, 2) = 0;
    m(2, 0) = 0;
    m(2, 1) = 0;
    m(2, 2) = 1;
  }
}

}  // namespace tempyx
