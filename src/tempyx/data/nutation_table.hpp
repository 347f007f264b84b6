#pragma once

// The 106-term IAU 1980 nutation series: Seidelmann, "1980 IAU Theory of
// Nutation: the final report of the IAU Working Group on Nutation",
// Celestial Mechanics 27, 79-106 (1982), as tabulated in the Explanatory
// Supplement to the Astronomical Almanac (Seidelmann, ed., 1992), Table
// 3.222.1.  Rows by decreasing magnitude of the constant longitude amplitude,
// those of equal magnitude in the Supplement's order.

#include <utility>

#include "tempyx/data/table_column.hpp"

namespace tempyx {

constexpr int NUTATION_ROWS = 106;

// One term of the series: the integer multipliers of the fundamental
// arguments l (Moon's mean anomaly), l' (Sun's mean anomaly), F (Moon's
// argument of latitude), D (Moon's mean elongation from the Sun) and Omega
// (Moon's ascending node), held as doubles; the longitude (sine) amplitude
// A + A' T and the obliquity (cosine) amplitude B + B' T, in units of
// 0.0001 arcsecond, with T in Julian centuries of TT.
struct NutationRow {
  double l, lprime, f, d, omega;
  double a, a_rate, b, b_rate;
};

// The table as the book prints it, row by row (numbered from 1, as there).
// clang-format off
inline constexpr NutationRow NUTATION_TABLE[NUTATION_ROWS] = {
    //        {  l, l',  F,  D, Om,       A,   A',      B, B'},
    /*   1 */ { 0,  0,  0,  0,  1, -171996, -174,  92025,  8},
    /*   2 */ { 0,  0,  2, -2,  2,  -13187,   -1,   5736, -3},
    /*   3 */ { 0,  0,  2,  0,  2,   -2274,    0,    977,  0},
    /*   4 */ { 0,  0,  0,  0,  2,    2062,    0,   -895,  0},
    /*   5 */ { 0,  1,  0,  0,  0,    1426,   -3,     54,  0},
    /*   6 */ { 1,  0,  0,  0,  0,     712,    0,     -7,  0},
    /*   7 */ { 0,  1,  2, -2,  2,    -517,    1,    224,  0},
    /*   8 */ { 0,  0,  2,  0,  1,    -386,    0,    200,  0},
    /*   9 */ { 1,  0,  2,  0,  2,    -301,    0,    129,  0},
    /*  10 */ { 0, -1,  2, -2,  2,     217,    0,    -95,  0},
    /*  11 */ { 1,  0,  0, -2,  0,    -158,    0,     -1,  0},
    /*  12 */ { 0,  0,  2, -2,  1,     129,    0,    -70,  0},
    /*  13 */ {-1,  0,  2,  0,  2,     123,    0,    -53,  0},
    /*  14 */ { 0,  0,  0,  2,  0,      63,    0,     -2,  0},
    /*  15 */ { 1,  0,  0,  0,  1,      63,    0,    -33,  0},
    /*  16 */ {-1,  0,  2,  2,  2,     -59,    0,     26,  0},
    /*  17 */ {-1,  0,  0,  0,  1,     -58,    0,     32,  0},
    /*  18 */ { 1,  0,  2,  0,  1,     -51,    0,     27,  0},
    /*  19 */ { 2,  0,  0, -2,  0,      48,    0,      1,  0},
    /*  20 */ {-2,  0,  2,  0,  1,      46,    0,    -24,  0},
    /*  21 */ { 0,  0,  2,  2,  2,     -38,    0,     16,  0},
    /*  22 */ { 2,  0,  2,  0,  2,     -31,    0,     13,  0},
    /*  23 */ { 2,  0,  0,  0,  0,      29,    0,     -1,  0},
    /*  24 */ { 1,  0,  2, -2,  2,      29,    0,    -12,  0},
    /*  25 */ { 0,  0,  2,  0,  0,      26,    0,     -1,  0},
    /*  26 */ { 0,  0,  2, -2,  0,     -22,    0,      0,  0},
    /*  27 */ {-1,  0,  2,  0,  1,      21,    0,    -10,  0},
    /*  28 */ { 0,  2,  0,  0,  0,      17,    0,      0,  0},
    /*  29 */ { 0,  2,  2, -2,  2,     -16,    0,      7,  0},
    /*  30 */ {-1,  0,  0,  2,  1,      16,    0,     -8,  0},
    /*  31 */ { 0,  1,  0,  0,  1,     -15,    0,      9,  0},
    /*  32 */ { 1,  0,  0, -2,  1,     -13,    0,      7,  0},
    /*  33 */ { 0, -1,  0,  0,  1,     -12,    0,      6,  0},
    /*  34 */ { 2,  0, -2,  0,  0,      11,    0,      0,  0},
    /*  35 */ {-1,  0,  2,  2,  1,     -10,    0,      5,  0},
    /*  36 */ { 1,  0,  2,  2,  2,      -8,    0,      3,  0},
    /*  37 */ { 1,  1,  0, -2,  0,      -7,    0,      0,  0},
    /*  38 */ { 0,  1,  2,  0,  2,       7,    0,     -3,  0},
    /*  39 */ { 0, -1,  2,  0,  2,      -7,    0,      3,  0},
    /*  40 */ { 0,  0,  2,  2,  1,      -7,    0,      3,  0},
    /*  41 */ {-2,  0,  0,  2,  1,      -6,    0,      3,  0},
    /*  42 */ { 1,  0,  0,  2,  0,       6,    0,      0,  0},
    /*  43 */ { 2,  0,  2, -2,  2,       6,    0,     -3,  0},
    /*  44 */ { 0,  0,  0,  2,  1,      -6,    0,      3,  0},
    /*  45 */ { 1,  0,  2, -2,  1,       6,    0,     -3,  0},
    /*  46 */ { 0, -1,  2, -2,  1,      -5,    0,      3,  0},
    /*  47 */ { 0,  0,  0, -2,  1,      -5,    0,      3,  0},
    /*  48 */ { 1, -1,  0,  0,  0,       5,    0,      0,  0},
    /*  49 */ { 2,  0,  2,  0,  1,      -5,    0,      3,  0},
    /*  50 */ { 2,  0,  0, -2,  1,       4,    0,     -2,  0},
    /*  51 */ { 0,  1,  2, -2,  1,       4,    0,     -2,  0},
    /*  52 */ { 1,  0,  0, -1,  0,      -4,    0,      0,  0},
    /*  53 */ { 0,  1,  0, -2,  0,      -4,    0,      0,  0},
    /*  54 */ { 1,  0, -2,  0,  0,       4,    0,      0,  0},
    /*  55 */ { 0,  0,  0,  1,  0,      -4,    0,      0,  0},
    /*  56 */ {-2,  0,  2,  0,  2,      -3,    0,      1,  0},
    /*  57 */ { 1, -1,  0, -1,  0,      -3,    0,      0,  0},
    /*  58 */ { 1,  1,  0,  0,  0,      -3,    0,      0,  0},
    /*  59 */ { 1,  0,  2,  0,  0,       3,    0,      0,  0},
    /*  60 */ { 1, -1,  2,  0,  2,      -3,    0,      1,  0},
    /*  61 */ {-1, -1,  2,  2,  2,      -3,    0,      1,  0},
    /*  62 */ { 3,  0,  2,  0,  2,      -3,    0,      1,  0},
    /*  63 */ { 0, -1,  2,  2,  2,      -3,    0,      1,  0},
    /*  64 */ { 0, -2,  2, -2,  1,      -2,    0,      1,  0},
    /*  65 */ {-2,  0,  0,  0,  1,      -2,    0,      1,  0},
    /*  66 */ { 1,  1,  2,  0,  2,       2,    0,     -1,  0},
    /*  67 */ {-1,  0,  2, -2,  1,      -2,    0,      1,  0},
    /*  68 */ { 2,  0,  0,  0,  1,       2,    0,     -1,  0},
    /*  69 */ { 1,  0,  0,  0,  2,      -2,    0,      1,  0},
    /*  70 */ { 3,  0,  0,  0,  0,       2,    0,      0,  0},
    /*  71 */ { 0,  0,  2,  1,  2,       2,    0,     -1,  0},
    /*  72 */ {-1,  0,  2,  4,  2,      -2,    0,      1,  0},
    /*  73 */ { 2,  0, -2,  0,  1,       1,    0,      0,  0},
    /*  74 */ { 2,  1,  0, -2,  0,       1,    0,      0,  0},
    /*  75 */ { 0,  0, -2,  2,  1,       1,    0,      0,  0},
    /*  76 */ { 0,  1, -2,  2,  0,      -1,    0,      0,  0},
    /*  77 */ { 0,  1,  0,  0,  2,       1,    0,      0,  0},
    /*  78 */ {-1,  0,  0,  1,  1,       1,    0,      0,  0},
    /*  79 */ { 0,  1,  2, -2,  0,      -1,    0,      0,  0},
    /*  80 */ {-1,  0,  0,  0,  2,       1,    0,     -1,  0},
    /*  81 */ { 1,  0,  0, -4,  0,      -1,    0,      0,  0},
    /*  82 */ {-2,  0,  2,  2,  2,       1,    0,     -1,  0},
    /*  83 */ { 2,  0,  0, -4,  0,      -1,    0,      0,  0},
    /*  84 */ { 1,  1,  2, -2,  2,       1,    0,     -1,  0},
    /*  85 */ { 1,  0,  2,  2,  1,      -1,    0,      1,  0},
    /*  86 */ {-2,  0,  2,  4,  2,      -1,    0,      1,  0},
    /*  87 */ {-1,  0,  4,  0,  2,       1,    0,      0,  0},
    /*  88 */ { 1, -1,  0, -2,  0,       1,    0,      0,  0},
    /*  89 */ { 2,  0,  2, -2,  1,       1,    0,     -1,  0},
    /*  90 */ { 2,  0,  2,  2,  2,      -1,    0,      0,  0},
    /*  91 */ { 1,  0,  0,  2,  1,      -1,    0,      0,  0},
    /*  92 */ { 0,  0,  4, -2,  2,       1,    0,      0,  0},
    /*  93 */ { 3,  0,  2, -2,  2,       1,    0,      0,  0},
    /*  94 */ { 1,  0,  2, -2,  0,      -1,    0,      0,  0},
    /*  95 */ { 0,  1,  2,  0,  1,       1,    0,      0,  0},
    /*  96 */ {-1, -1,  0,  2,  1,       1,    0,      0,  0},
    /*  97 */ { 0,  0, -2,  0,  1,      -1,    0,      0,  0},
    /*  98 */ { 0,  0,  2, -1,  2,      -1,    0,      0,  0},
    /*  99 */ { 0,  1,  0,  2,  0,      -1,    0,      0,  0},
    /* 100 */ { 1,  0, -2, -2,  0,      -1,    0,      0,  0},
    /* 101 */ { 0, -1,  2,  0,  1,      -1,    0,      0,  0},
    /* 102 */ { 1,  1,  0, -2,  1,      -1,    0,      0,  0},
    /* 103 */ { 1,  0, -2,  2,  0,      -1,    0,      0,  0},
    /* 104 */ { 2,  0,  0,  2,  0,       1,    0,      0,  0},
    /* 105 */ { 0,  0,  2,  4,  2,      -1,    0,      0,  0},
    /* 106 */ { 0,  1,  0,  1,  0,       1,    0,      0,  0},
};
// clang-format on

// The table's columns as constant arrays, derived from the rows at compile
// time: vPL, vPLPRIME, vPF, vPD, vPOMEGA (the multipliers), vP6 and vP7 (A
// and A'), vP8 and vP9 (B and B'), each indexed by row from 0.  Constant
// expressions, so that the fast series can lay out its evaluation at compile
// time.
template <double NutationRow::*Field,
          typename Rows = std::make_integer_sequence<int, NUTATION_ROWS>>
struct NutationColumn;

template <double NutationRow::*Field, int... Row>
struct NutationColumn<Field, std::integer_sequence<int, Row...>> {
  static constexpr double values[NUTATION_ROWS] = {(NUTATION_TABLE[Row].*Field)...};
};

inline constexpr const double (&vPL)[NUTATION_ROWS] = NutationColumn<&NutationRow::l>::values;
inline constexpr const double (&vPLPRIME)[NUTATION_ROWS] =
    NutationColumn<&NutationRow::lprime>::values;
inline constexpr const double (&vPF)[NUTATION_ROWS] = NutationColumn<&NutationRow::f>::values;
inline constexpr const double (&vPD)[NUTATION_ROWS] = NutationColumn<&NutationRow::d>::values;
inline constexpr const double (&vPOMEGA)[NUTATION_ROWS] =
    NutationColumn<&NutationRow::omega>::values;
inline constexpr const double (&vP6)[NUTATION_ROWS] = NutationColumn<&NutationRow::a>::values;
inline constexpr const double (&vP7)[NUTATION_ROWS] = NutationColumn<&NutationRow::a_rate>::values;
inline constexpr const double (&vP8)[NUTATION_ROWS] = NutationColumn<&NutationRow::b>::values;
inline constexpr const double (&vP9)[NUTATION_ROWS] = NutationColumn<&NutationRow::b_rate>::values;

// The columns as module-wide read-only vectors, views over the arrays above,
// constant-initialised: usable before main.
extern const TableColumn PL;
extern const TableColumn PLPRIME;
extern const TableColumn PF;
extern const TableColumn PD;
extern const TableColumn POMEGA;
extern const TableColumn P6;
extern const TableColumn P7;
extern const TableColumn P8;
extern const TableColumn P9;

}  // namespace tempyx
