/*
 * Builds dense matrices and evenly spaced vectors and converts angles, checking sizes and shapes
 * before Eigen sees them, since Eigen itself only asserts on them. arange works out a count and
 * leaves the values to linspace; the vector angle conversions run the scalar ones over their own
 * copy of the argument.
 */
#include "tempyx/util/numeric.hpp"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace tempyx {

namespace {

void require_non_negative(int n, const char* routine) {
  if (n < 0) {
    throw std::invalid_argument(std::string(routine) + ": size must not be negative, got " +
                                std::to_string(n));
  }
}

std::string shape_text(const Eigen::MatrixXd& m) {
  return std::to_string(m.rows()) + "x" + std::to_string(m.cols());
}

}  // namespace

Eigen::MatrixXd eye(int n) {
  require_non_negative(n, "eye");
  return Eigen::MatrixXd::Identity(n, n);
}

Eigen::MatrixXd zeros(int n) {
  require_non_negative(n, "zeros");
  return Eigen::MatrixXd::Zero(n, n);
}

Eigen::MatrixXd ones(int n) {
  require_non_negative(n, "ones");
  return Eigen::MatrixXd::Ones(n, n);
}

Eigen::MatrixXd zeros_like(Eigen::MatrixXd m) { return Eigen::MatrixXd::Zero(m.rows(), m.cols()); }

Eigen::VectorXd linspace(double start, double stop, int n) {
  require_non_negative(n, "linspace");
  Eigen::VectorXd values(n);
  if (n == 0) {
    return values;
  }
  if (n == 1) {
    values(0) = stop;
    return values;
  }
  // At least 1 here, because n = 0 and n = 1 have returned, so the division below is never by
  // zero.
  const int last = n - 1;
  const double step = (stop - start) / static_cast<double>(last);
  if (std::abs(start) > std::abs(stop)) {
    values(0) = start;
    for (int i = 1; i < n; ++i) {
      // Counts back from stop: from -10 to 0 with n = 5 the step is 2.5 and element 1 is 0 - 3 *
      // 2.5 = -7.5.
      values(i) = stop - static_cast<double>(last - i) * step;
    }
  } else {
    for (int i = 0; i < last; ++i) {
      values(i) = start + static_cast<double>(i) * step;
    }
    // Stored directly, as start + last * step may round to a neighbour of stop.
    values(last) = stop;
  }
  return values;
}

Eigen::VectorXd arange(double start, double stop, double step) {
  const double count = (stop - start) / step;
  // 2^31: the first value whose truncation no longer fits a signed 32-bit count.
  constexpr double count_limit = 2147483648.0;
  // A zero step gives an infinite or NaN quotient, which isfinite catches. The range check must
  // come before the cast to int, which is undefined for a value that does not fit.
  if (!std::isfinite(count) || count < 0.0 || count >= count_limit) {
    std::ostringstream message;
    // Enough digits to tell apart a quotient at the limit from one just below it; the default six
    // would print both as 2.14748e+09.
    message.precision(std::numeric_limits<double>::max_digits10);
    message << "arange: (stop - start) / step must be finite, not negative and below 2^31, got "
            << count << " from start " << start << ", stop " << stop << ", step " << step;
    throw std::invalid_argument(message.str());
  }
  // From 0 to 1 with step 0.25 the count is 4, so the values are 0, 1/3, 2/3 and 1, not multiples
  // of 0.25.
  return linspace(start, stop, static_cast<int>(count));
}

Eigen::VectorXd dot(Eigen::MatrixXd a, Eigen::MatrixXd b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) {
    throw std::invalid_argument("dot: matrices must have the same shape, got " + shape_text(a) +
                                " and " + shape_text(b));
  }
  // Rows (1, 2) and (5, 6) give 5 + 12 = 17. The return type makes Eigen evaluate the lazy
  // expression while a and b still exist.
  return a.cwiseProduct(b).rowwise().sum();
}

double dms_to_rad(double deg, double min, double sec) {
  return ((deg + min / 60.0) + sec / 3600.0) * PI / 180.0;
}

double deg_to_rad(double x) { return (x * PI) / 180.0; }

Eigen::VectorXd deg_to_rad(Eigen::VectorXd v) {
  for (double& x : v) {
    x = deg_to_rad(x);
  }
  return v;
}

double rad_to_deg(double x) { return (x * 180.0) / PI; }

Eigen::VectorXd rad_to_deg(Eigen::VectorXd v) {
  for (double& x : v) {
    x = rad_to_deg(x);
  }
  return v;
}

}  // namespace tempyx
