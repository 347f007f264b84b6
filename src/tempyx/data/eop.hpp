#pragma once

// The daily Earth-orientation table (IERS Bulletin A, IAU 1980 form) and its
// interpolation.

namespace tempyx {

// The table is generated (tools/gen_eop_table.py): the built-in one, rows for
// the consecutive days MJD 48743 (1992-05-01) to 60278 (2023-11-30), or, in a
// build configured with TEMPYX_EOP_FILE, every row of that IERS finals file.
// Its size is therefore defined with the table, not here.

// Number of rows, one per day.
extern const int EOP_ROWS;
// MJD of the last row whose values the source file flags as observed rather
// than predicted (one day before the first row when none is).
extern const double EOP_LAST_OBSERVED_MJD;

// Generated columns, EOP_ROWS values each, for 0h UTC of the row's day: MJD
// (consecutive whole days), polar motion x and y in arcseconds, and UT1 - UTC
// in seconds (UT1 - UTC despite the name: it is added to UTC to obtain UT1,
// and rises by 1 s from one row to the next at each positive leap second).
extern const double vEOPMJD[];
extern const double vEOPx[];
extern const double vEOPy[];
extern const double vUTC_MINUS_UT1[];

// What was compiled in, for native callers that check an instant against the
// table's span: the MJD (UTC) of the first and last rows, and of the last row
// holding observed values (later rows are IERS predictions).  Between the
// last observed row and the last row the values are predictions; beyond the
// last row they are the last row's, held constant.
double eop_first_mjd() noexcept;
double eop_last_mjd() noexcept;
double eop_last_observed_mjd() noexcept;

// Earth-orientation values at one instant.
struct EopValues {
  double px;             // polar motion x, arcseconds
  double py;             // polar motion y, arcseconds
  double ut1_minus_utc;  // UT1 - UTC, seconds
};

// Earth orientation at the UTC modified Julian date mjd_utc: linear
// interpolation (1 - f) * row[k] + f * row[k + 1] between the two daily rows
// that bracket the instant, f the fraction of the UTC day.  UT1 runs on
// through a leap second, only UTC steps: on a day whose next row lies after a
// change of TAI - UTC by `step` seconds (tai_minus_utc_step_at), UT1 - UTC is
// interpolated towards the next row less the step, (1 - f) * row[k] +
// f * (row[k + 1] - step), and jumps by the step at the next 0h.  Rows keep
// their values at 0h; ordinary days are plain linear.  Outside
// the table the nearest end row is used alone: below the first row's MJD (and
// for NaN) the first row, at or after the last row's MJD the last.  No row
// outside the table is ever read.
EopValues eop_at(double mjd_utc);

// The same for an instant of the UTC day that begins at the modified Julian
// date day_mjd (a whole number): the rows of that day and the next, weighted
// by f = mjd_utc - day_mjd, so that an instant whose mjd_utc rounds up to the
// next 0h still takes its own day's rows (f = 1: the next row less the step).
// eop_at(m) is eop_on_day(floor(m), m).
EopValues eop_on_day(double day_mjd, double mjd_utc);

}  // namespace tempyx
