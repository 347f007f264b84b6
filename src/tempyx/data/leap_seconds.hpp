#pragma once

// The leap-second table: TAI - UTC from 1972-01-01 to the last announced leap
// second.  It is generated (tools/gen_leap_seconds.py): the built-in one from
// the IERS Leap_Second.dat in data/iers (28 rows, 1972-01-01 to 2017-01-01),
// or, in a build configured with TEMPYX_LEAP_SECONDS_FILE, from that file.

#include "tempyx/data/table_column.hpp"

namespace tempyx {

// Number of rows; defined with the generated table.
extern const int LEAP_ROWS;

// Julian dates (UTC) of 0h on the day from which each offset holds, ascending.
extern const double vLEAP_JDS[];
// TAI - UTC in seconds from that day on.
extern const double vTAI_MINUS_UTC[];
// Julian date (UTC) of 0h on the day the source file expires: the IERS
// vouches that no leap second other than those listed occurs before it.
extern const double LEAP_SECONDS_EXPIRY_JD;

// The two columns as module-wide read-only vectors, views over the arrays
// above, constant-initialised: usable before main.
extern const TableColumn LEAP_JDS;
extern const TableColumn TAI_MINUS_UTC;

// TAI - UTC in seconds at the UTC Julian date jd_utc.  A row's offset applies
// from 0h UTC of its date inclusive.  Instants before 1972-01-01 (and a NaN
// date) get the first row's offset (10 s), every instant from the last row's
// date on the last row's (37 s from 2017-01-01 in the built-in table).
double tai_minus_utc_at(double jd_utc);

// The change of TAI - UTC at jd_0h, the Julian date (UTC) of a 0h, in
// seconds: the offset of the row dated jd_0h less the previous row's, +1 after
// a positive leap second (23:59:60 was inserted before jd_0h), -1 after a
// negative one (23:59:59 of the day before was left out); 0 when no row is
// dated jd_0h, and for the first row.
double tai_minus_utc_step_at(double jd_0h);

// TAI - UTC on one UTC day together with the negative leap second that may
// end it, for the set-up that has to move a label out of the missing second.
struct LeapOffset {
  double tai_minus_utc;    // TAI - UTC in force all day, seconds
  double missing_until;    // Julian date (UTC, 0h) of the next day when a row
                           // with a negative step is dated then; 0 otherwise
  double missing_seconds;  // how many labels end the day: -step (s), else 0
};
// The offsets of the UTC day that begins at the Julian date jd_0h (a 0h):
// every instant of the day, up to its last label, takes the row in force at
// its 0h, whatever its own Julian date rounds to.
LeapOffset leap_offset_on_day(double jd_0h);

// One row of the leap-second table.
struct LeapSecondRow {
  double jd_utc;         // Julian date (UTC) of 0h on the day the offset holds from
  double tai_minus_utc;  // TAI - UTC from then on, seconds
};

// What was compiled in, for native callers: the table's last row (the latest
// leap second it knows) and the Julian date (UTC, 0h) on which its source
// file expires.  After the expiry a leap second may have been announced that
// the table lacks.  Both read constant data only, so they may be called
// before main.
LeapSecondRow leap_seconds_last_row() noexcept;
double leap_seconds_expiry_jd() noexcept;

}  // namespace tempyx
