#pragma once

// The built-in daily Earth-orientation table (IERS Bulletin A, IAU 1980 form)
// and its interpolation.

namespace tempyx {

// Rows: consecutive days from MJD 48743 (1992-05-01) to 60278 (2023-11-30).
constexpr int EOP_ROWS = 11536;
constexpr double EOP_FIRST_MJD = 48743.0;
constexpr double EOP_LAST_MJD = 60278.0;

// Generated columns (src/tempyx/data/eop_table.cpp), values for 0h UTC of the
// row's day: MJD, polar motion x and y in arcseconds, and UT1 - UTC in seconds
// (UT1 - UTC despite the name: it is added to UTC to obtain UT1, and rises by
// 1 s from one row to the next at each leap second).
extern const double vEOPMJD[EOP_ROWS];
extern const double vEOPx[EOP_ROWS];
extern const double vEOPy[EOP_ROWS];
extern const double vUTC_MINUS_UT1[EOP_ROWS];

// Earth-orientation values at one instant.
struct EopValues {
  double px;             // polar motion x, arcseconds
  double py;             // polar motion y, arcseconds
  double ut1_minus_utc;  // UT1 - UTC, seconds
};

// Earth orientation at the UTC modified Julian date mjd_utc: linear
// interpolation (1 - f) * row[k] + f * row[k + 1] between the two daily rows
// that bracket the instant, plain linear also across a leap second.  Outside
// the table the nearest end row is used alone: below MJD 48743 (and for NaN)
// the first row, at or after MJD 60278 the last.  No row outside the table is
// ever read.
EopValues eop_at(double mjd_utc);

}  // namespace tempyx
