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

LeapOffset leap_offset_at(double jd_utc) {
  const int i = row_in_force(jd_utc);
  LeapOffset out{vTAI_MINUS_UTC[i], 0.0, 0.0};
  // The row in force and the next one are the only rows within a day.
  for (int r = i; r <= i + 1 && r < LEAP_ROWS; ++r) {
    const double step = step_of_row(r);
    if (step < 0 && std::fabs(vLEAP_JDS[r] - jd_utc) <= 1.0) {
      out.missing_until = vLEAP_JDS[r];
      out.missing_seconds = -step;
      break;
    }
  }
  return out;
}

LeapSecondRow leap_seconds_last_row() noexcept {
  return {vLEAP_JDS[LEAP_ROWS - 1], vTAI_MINUS_UTC[LEAP_ROWS - 1]};
}

double leap_seconds_expiry_jd() noexcept { return LEAP_SECONDS_EXPIRY_JD; }

}  // namespace tempyx
