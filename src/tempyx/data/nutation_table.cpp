#include "tempyx/data/nutation_table.hpp"

namespace tempyx {

namespace {
Eigen::VectorXd column(const double* values) {
  return Eigen::Map<const Eigen::VectorXd>(values, NUTATION_ROWS);
}
}  // namespace

const Eigen::VectorXd PL = column(vPL);
const Eigen::VectorXd PLPRIME = column(vPLPRIME);
const Eigen::VectorXd PF = column(vPF);
const Eigen::VectorXd PD = column(vPD);
const Eigen::VectorXd POMEGA = column(vPOMEGA);
const Eigen::VectorXd P6 = column(vP6);
const Eigen::VectorXd P7 = column(vP7);
const Eigen::VectorXd P8 = column(vP8);
const Eigen::VectorXd P9 = column(vP9);

}  // namespace tempyx
