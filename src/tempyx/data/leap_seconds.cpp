#include "tempyx/data/leap_seconds.hpp"

#include <cmath>

namespace tempyx {

// The columns vLEAP_JDS and vTAI_MINUS_UTC are generated: leap_seconds_table.cpp.

// Constant-initialised, never by code that runs at load: the constructor is
// constexpr and its arguments are constant expressions (the static_assert
// shows it).  Defined const rather than constexpr, since the header declares
// them extern const and MSVC refuses the two as different storage classes
// (C2370).
static_assert(TableColumn{vLEAP_JDS, LEAP_ROWS}.data() == vLEAP_JDS, "a constant initialiser");
const TableColumn LEAP_JDS{vLEAP_JDS, LEAP_ROWS};
const TableColumn TAI_MINUS_UTC{vTAI_MINUS_UTC, LEAP_ROWS};

namespace {

// Index of the last row at or before jd_utc; 0 before the table and for NaN.
// The dates ascend, so scanning down from the latest row finds the same row as
// scanning up and stopping at the first later one, in one step for instants
// since the last leap second.  The scan never looks before the table.
int row_in_force(double jd_utc) {
  const double* dates = LEAP_JDS.data();
  for (int i = LEAP_ROWS - 1; i > 0; --i) {
    if (dates[i] <= jd_utc) return i;
  }
  return 0;
}

// The change of TAI - UTC at row i, seconds (0 for the first row).
double step_of_row(int i) { return i > 0 ? vTAI_MINUS_UTC[i] - vTAI_MINUS_UTC[i - 1] : 0.0; }

}  // namespace

double tai_minus_utc_at(double jd_utc) { return TAI_MINUS_UTC[row_in_force(jd_utc)]; }

double tai_minus_utc_step_at(double jd_0h) {
  const int i = row_in_force(jd_0h);
  return vLEAP_JDS[i] == jd_0h ? step_of_row(i) : 0.0;
}

LeapOffset leap_offset_on_day(double jd_0h) {
  const int i = row_in_force(jd_0h);
  LeapOffset out{vTAI_MINUS_UTC[i], 0.0, 0.0};
  // Rows are dated at 0h, so only the row after the one in force can begin
  // the next day (before the table, row 0 is in force and its step is 0).
  const int next = i + 1;
  if (next < LEAP_ROWS && vLEAP_JDS[next] == jd_0h + 1 && step_of_row(next) < 0) {
    out.missing_until = vLEAP_JDS[next];
    out.missing_seconds = -step_of_row(next);
  }
  return out;
}

LeapSecondRow leap_seconds_last_row() noexcept {
  return {vLEAP_JDS[LEAP_ROWS - 1], vTAI_MINUS_UTC[LEAP_ROWS - 1]};
}

double leap_seconds_expiry_jd() noexcept { return LEAP_SECONDS_EXPIRY_JD; }

}  // namespace tempyx
