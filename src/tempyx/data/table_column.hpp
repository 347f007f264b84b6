#pragma once

// One column of a built-in table as native callers read it: a read-only view
// over the column's constant array.  A column is constant-initialised (its
// constructor is constexpr and it owns nothing), so it holds its rows from
// the first instruction of a program, before any dynamic initialisation:
// the constructor of a caller's global instant may read it.

#include <Eigen/Core>

namespace tempyx {

class TableColumn {
 public:
  // The column of `rows` values that starts at `values`; both are constants
  // of static storage duration.  The row count is referred to, not copied, so
  // that a count defined in another source (a generated table) still makes
  // the column constant-initialised.
  constexpr TableColumn(const double* values, const int& rows) : values_(values), rows_(&rows) {}

  constexpr Eigen::Index size() const { return *rows_; }
  constexpr const double* data() const { return values_; }
  // Row i, counted from 0; i must lie in 0 .. size() - 1.
  constexpr double operator[](Eigen::Index i) const { return values_[i]; }
  constexpr double operator()(Eigen::Index i) const { return values_[i]; }

  // The column as a read-only Eigen column vector over the same storage, for
  // whole-vector expressions (an Eigen::VectorXd copy converts from it).
  Eigen::Map<const Eigen::VectorXd> vector() const {
    return Eigen::Map<const Eigen::VectorXd>(values_, size());
  }

 private:
  const double* values_;
  const int* rows_;
};

}  // namespace tempyx
