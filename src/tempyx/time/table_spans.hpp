#pragma once

// What the compiled-in tables cover, as calendar dates: for a program that
// checks its instants against them before it trusts a frame or a TAI - UTC.

#include "tempyx/time/calendar.hpp"

namespace tempyx {

struct TableSpans {
  // The Earth-orientation table (data/eop.hpp): its first and last rows' days
  // (values at 0h UTC) and the last day whose values are observed rather
  // than predicted (the day before the first row when none is), with their
  // modified Julian dates (UTC).  Before the first row and after the last,
  // an instant takes the nearest end row's values.
  CivilDate eop_first;
  CivilDate eop_last;
  CivilDate eop_last_observed;
  double eop_first_mjd;
  double eop_last_mjd;
  double eop_last_observed_mjd;
  // The leap-second table (data/leap_seconds.hpp): the day from whose 0h UTC
  // its last TAI - UTC holds (the leap second, if the step is one, ends the
  // day before), that TAI - UTC in seconds, and the day on which its source
  // file expires (no leap second other than those listed occurs before it).
  CivilDate last_leap_second;
  double tai_minus_utc;
  CivilDate leap_seconds_expiry;
};

// The spans of the tables this build compiled in: the built-in ones, or those
// generated from the IERS files named when it was configured.
TableSpans table_spans() noexcept;

}  // namespace tempyx
