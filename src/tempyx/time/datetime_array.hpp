#pragma once

// An owned, ordered sequence of instants with batch accessors.

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "tempyx/time/datetime.hpp"

namespace tempyx {

// An immutable sequence of instants, owned by copy.  The batch accessors give
// one quantity or frame matrix per element, in element order, equal to what
// each element gives on its own.
struct DateTimeArray {
  std::vector<DateTime> datetimes;

  explicit DateTimeArray(std::vector<DateTime> datetimes);

  // A copy of the element at index; negative indices count from the end
  // (-1 is the last).  Throws std::out_of_range outside -size .. size - 1.
  DateTime operator[](int32_t index) const;

  // Number of elements.
  int32_t size() const;

  // The field `field` of every element.
  std::vector<double> get_double_attribute(double DateTime::*field) const;
  // The matrix `method` returns for every element, by matrices_of (below):
  // ITRF -> J2000 four instants at a time, with the same bits.
  std::vector<Eigen::Matrix3d> get_matrix_attribute(Eigen::Matrix3d (DateTime::*method)()
                                                        const) const;

  std::vector<double> jd_utc() const;
  std::vector<double> jd_ut1() const;
  std::vector<double> jd_tai() const;
  std::vector<double> jd_tt() const;
  std::vector<double> mjd_utc() const;
  std::vector<double> mjd_ut1() const;
  std::vector<double> mjd_tai() const;
  std::vector<double> mjd_tt() const;
  std::vector<double> gast() const;
  std::vector<double> gmst() const;
  std::vector<double> py() const;
  std::vector<double> px() const;
  std::vector<double> tai_minus_utc() const;
  std::vector<double> ut1_minus_utc() const;

  std::vector<Eigen::Matrix3d> itrf_to_j2000() const;
  std::vector<Eigen::Matrix3d> gtod_to_itrf() const;
  std::vector<Eigen::Matrix3d> teme_to_gtod() const;
  std::vector<Eigen::Matrix3d> tod_to_teme() const;
  std::vector<Eigen::Matrix3d> mod_to_tod() const;
  std::vector<Eigen::Matrix3d> j2000_to_mod() const;
};

// The frame matrix `method` (one of DateTime's six) of records[0 .. count - 1]
// into out[0 .. count - 1], four instants at a time where there is a batch
// form: ITRF -> J2000 takes itrf_to_j2000_of, GTOD -> ITRF and TEME -> GTOD
// their sines and cosines four at a time (frames/frame_matrices.hpp), the
// others go one by one.  Each matrix is bit for bit the method's own for that
// instant.  DateTimeArray's matrix accessors and the Python bindings both
// take this road.  No heap allocation.
void matrices_of(Eigen::Matrix3d (DateTime::*method)() const, const DateTime* records, size_t count,
                 Eigen::Matrix3d* out);

}  // namespace tempyx
