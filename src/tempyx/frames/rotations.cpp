/*
 * Builds each rotation from a cosine-sine pair through the frame chain's own row builders, with
 * the angle forms reducing to that one path.
 */
#include "tempyx/frames/rotations.hpp"

#include "tempyx/frames/frame_chain.hpp"

namespace tempyx {

using frame_chain::matrix_of;

// cos_sin returns a CosSin, so this calls the overload below, not itself.
Eigen::Matrix3d rot1(double angle) { return rot1(cos_sin(angle)); }
Eigen::Matrix3d rot2(double angle) { return rot2(cos_sin(angle)); }
Eigen::Matrix3d rot3(double angle) { return rot3(cos_sin(angle)); }

Eigen::Matrix3d rot1(const CosSin& angle) { return matrix_of(frame_chain::r1_rows(angle)); }
Eigen::Matrix3d rot2(const CosSin& angle) { return matrix_of(frame_chain::r2_rows(angle)); }
Eigen::Matrix3d rot3(const CosSin& angle) { return matrix_of(frame_chain::r3_rows(angle)); }

// Converting the fixed-size result to MatrixXd allocates on the heap, unlike rot1 to rot3.
Eigen::MatrixXd r1(double angle) { return rot1(angle); }
Eigen::MatrixXd r2(double angle) { return rot2(angle); }
Eigen::MatrixXd r3(double angle) { return rot3(angle); }

}  // namespace tempyx
