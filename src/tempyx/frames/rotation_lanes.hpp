#pragma once

// The Earth-rotation and polar-motion matrices of four instants at once: the
// sines and cosines of the four instants' angles from one call, each matrix
// then built as the one-instant form builds it.

#include <Eigen/Core>

#include "tempyx/platform/lanes.hpp"

namespace tempyx {

// out[j] = polar_motion_matrix(px_arcsec[j], py_arcsec[j]) for the
// platform::LANES lanes, bit for bit (frame_matrices.hpp).  No heap allocation.
void polar_motion_matrix_lanes(const double (&px_arcsec)[platform::LANES],
                               const double (&py_arcsec)[platform::LANES], Eigen::Matrix3d* out);

// out[j] = earth_rotation_matrix(gmst[j]) for the platform::LANES lanes, bit for
// bit.  No heap allocation.
void earth_rotation_matrix_lanes(const double (&gmst)[platform::LANES], Eigen::Matrix3d* out);

}  // namespace tempyx
