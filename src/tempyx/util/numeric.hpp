#pragma once

// Numeric helpers for native callers: square-matrix constructors, Eigen-compatible linearly
// spaced vectors, a row-wise dot product and angle conversions.
//
// Matrices are Eigen's dynamic column-major double matrices and vectors its dynamic double column
// vectors. Arguments are taken by value and every result is a new matrix or vector owned by the
// caller. Angles are in radians or degrees as each name says; minutes and seconds are of arc.
// Sizes and counts must not be negative; a helper given an unusable size, count or shape throws
// std::invalid_argument, and a failed allocation throws std::bad_alloc.

#include <Eigen/Dense>

// The angle conversions use the library's one π, tempyx::PI (3.141592653589793).
#include "tempyx/data/constants.hpp"

namespace tempyx {

// n × n identity matrix; n = 0 gives an empty 0 × 0 matrix.
Eigen::MatrixXd eye(int n);

// n × n matrix of 0.0.
Eigen::MatrixXd zeros(int n);

// n × n matrix of 1.0.
Eigen::MatrixXd ones(int n);

// Matrix of 0.0 with the rows and columns of m; the values of m are ignored.
Eigen::MatrixXd zeros_like(Eigen::MatrixXd m);

// n values from start to stop, both included, with the same values as Eigen 3.4's
// VectorXd::LinSpaced(n, start, stop). The step is (stop - start) / (n - 1). The end with the
// larger magnitude is the anchor: when |start| > |stop| the values are stop - (n - 1 - i) * step
// with element 0 exactly start, otherwise start + i * step with the last element exactly stop.
// n = 1 gives the single value stop and n = 0 an empty vector.
Eigen::VectorXd linspace(double start, double stop, int n);

// linspace(start, stop, count) with count = (stop - start) / step truncated toward zero. The step
// only fixes how many values there are: the values span start to stop inclusive and lie
// (stop - start) / (count - 1) apart, and a count of 1 gives the single value stop. The quotient
// must be finite, not negative and below 2^31, so step must be non-zero and of the sign of
// stop - start (or stop == start, which gives an empty vector).
Eigen::VectorXd arange(double start, double stop, double step);

// Row-wise dot product of two matrices of one shape: entry r is the sum over the columns c of
// a(r, c) * b(r, c), summed as Eigen's rowwise().sum() of the coefficient-wise product.
Eigen::VectorXd dot(Eigen::MatrixXd a, Eigen::MatrixXd b);

// Degrees, arc-minutes and arc-seconds to radians: ((deg + min / 60) + sec / 3600) * PI / 180.
// Each part keeps its own sign, so -10° 30' is dms_to_rad(-10, -30, 0); dms_to_rad(-10, 30, 0)
// is -9.5°.
double dms_to_rad(double deg, double min, double sec);

// Degrees to radians as (x * PI) / 180, so deg_to_rad(180) is exactly PI.
double deg_to_rad(double x);

// Degrees to radians, element by element, with the scalar rounding.
Eigen::VectorXd deg_to_rad(Eigen::VectorXd v);

// Radians to degrees as (x * 180) / PI, so rad_to_deg(PI) is exactly 180.
double rad_to_deg(double x);

// Radians to degrees, element by element, with the scalar rounding.
Eigen::VectorXd rad_to_deg(Eigen::VectorXd v);

}  // namespace tempyx
