#pragma once

// What the C++ tests compare bit for bit, the same on every target.

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx::testing {

// The same double: equal bits (a zero's sign too), or both NaN, whose sign
// and payload carry no meaning in any result of the library.
inline bool same_value(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Empty when the two records agree in every field (doubles bit for bit, or
// both NaN), else the names of the fields that differ.
inline std::string differing_fields(const DateTime& a, const DateTime& b) {
  std::ostringstream out;
#define TEMPYX_INT_FIELD(f) \
  if (a.f != b.f) out << #f " ";
#define TEMPYX_DOUBLE_FIELD(f) \
  if (!same_value(a.f, b.f)) out << #f " ";
  TEMPYX_INT_FIELD(year)
  TEMPYX_INT_FIELD(month)
  TEMPYX_INT_FIELD(day)
  TEMPYX_INT_FIELD(hour)
  TEMPYX_INT_FIELD(minute)
  TEMPYX_INT_FIELD(second)
  TEMPYX_INT_FIELD(nanosecond)
  TEMPYX_DOUBLE_FIELD(jd_utc)
  TEMPYX_DOUBLE_FIELD(jd_ut1)
  TEMPYX_DOUBLE_FIELD(jd_tai)
  TEMPYX_DOUBLE_FIELD(jd_tt)
  TEMPYX_DOUBLE_FIELD(mjd_utc)
  TEMPYX_DOUBLE_FIELD(mjd_ut1)
  TEMPYX_DOUBLE_FIELD(mjd_tai)
  TEMPYX_DOUBLE_FIELD(mjd_tt)
  TEMPYX_DOUBLE_FIELD(centuries_tt)
  TEMPYX_DOUBLE_FIELD(gmst)
  TEMPYX_DOUBLE_FIELD(gast)
  TEMPYX_DOUBLE_FIELD(delta_psi)
  TEMPYX_DOUBLE_FIELD(delta_epsilon)
  TEMPYX_DOUBLE_FIELD(mean_obliquity)
  TEMPYX_DOUBLE_FIELD(px)
  TEMPYX_DOUBLE_FIELD(py)
  TEMPYX_DOUBLE_FIELD(tai_minus_utc)
  TEMPYX_DOUBLE_FIELD(ut1_minus_utc)
#undef TEMPYX_INT_FIELD
#undef TEMPYX_DOUBLE_FIELD
  return out.str();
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
