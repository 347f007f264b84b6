#pragma once

// The 106-term IAU 1980 nutation series (Seidelmann 1982; Explanatory
// Supplement 1992, table 3.222.1), by decreasing magnitude of the constant
// longitude amplitude.

#include <Eigen/Core>

namespace tempyx {

constexpr int NUTATION_ROWS = 106;

// Integer multipliers of the fundamental arguments l (Moon's mean anomaly),
// l' (Sun's mean anomaly), F (Moon's argument of latitude), D (Moon's mean
// elongation from the Sun) and Omega (Moon's ascending node), held as doubles.
extern const double vPL[NUTATION_ROWS];
extern const double vPLPRIME[NUTATION_ROWS];
extern const double vPF[NUTATION_ROWS];
extern const double vPD[NUTATION_ROWS];
extern const double vPOMEGA[NUTATION_ROWS];
// Longitude (sine) amplitude: constant part and rate per Julian century of TT,
// in units of 0.0001 arcsecond.
extern const double vP6[NUTATION_ROWS];
extern const double vP7[NUTATION_ROWS];
// Obliquity (cosine) amplitude: constant part and rate, 0.0001 arcsecond.
extern const double vP8[NUTATION_ROWS];
extern const double vP9[NUTATION_ROWS];

// Module-wide column vectors copied from the arrays above at load; read-only.
extern const Eigen::VectorXd PL;
extern const Eigen::VectorXd PLPRIME;
extern const Eigen::VectorXd PF;
extern const Eigen::VectorXd PD;
extern const Eigen::VectorXd POMEGA;
extern const Eigen::VectorXd P6;
extern const Eigen::VectorXd P7;
extern const Eigen::VectorXd P8;
extern const Eigen::VectorXd P9;

}  // namespace tempyx
