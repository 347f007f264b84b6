#pragma once

// The built-in leap-second table: TAI - UTC from 1972-01-01 to the last
// announced leap second (2017-01-01).

#include "tempyx/data/table_column.hpp"

namespace tempyx {

constexpr int LEAP_ROWS = 28;

// Julian dates (UTC) of 0h on the day from which each offset holds, ascending.
extern const double vLEAP_JDS[LEAP_ROWS];
// TAI - UTC in seconds from that day on.
extern const double vTAI_MINUS_UTC[LEAP_ROWS];

// The two columns as module-wide read-only vectors, views over the arrays
// above, constant-initialised: usable before main.
extern const TableColumn LEAP_JDS;
extern const TableColumn TAI_MINUS_UTC;

// TAI - UTC in seconds at the UTC Julian date jd_utc.  A row's offset applies
// from 0h UTC of its date inclusive.  Instants before 1972-01-01 (and a NaN
// date) get the first row's 10 s; every instant from 2017-01-01 on gets 37 s.
double tai_minus_utc_at(double jd_utc);

}  // namespace tempyx
