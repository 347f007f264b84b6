#pragma once

// What the C++ tests compare bit for bit, the same on every target.

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx::testing {

// The same double: equal bits (a zero's sign too), or both NaN, whose sign
// and payload carry no meaning in any result of the library.
inline bool same_value(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// ITRF -> J2000 as the transpose of the product of the five frame methods,
// multiplied left to right by the library's own 3 x 3 product.
inline Eigen::Matrix3d product_of_the_five_methods(const DateTime& t) {
  const Eigen::Matrix3d wg = product_3x3(t.gtod_to_itrf(), t.teme_to_gtod());
  const Eigen::Matrix3d wge = product_3x3(wg, t.tod_to_teme());
  const Eigen::Matrix3d wgen = product_3x3(wge, t.mod_to_tod());
  return product_3x3(wgen, t.j2000_to_mod()).transpose();
}

}  // namespace tempyx::testing
