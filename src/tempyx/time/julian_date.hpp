#pragma once

// Conversion from a Julian date to a calendar instant.

#include <cstddef>
#include <cstdint>

#include "tempyx/time/calendar.hpp"
#include "tempyx/time/datetime.hpp"

namespace tempyx {

// The calendar fields of the UTC Julian date jd, by Meeus's
// Julian-day-number method: dates from 1582-10-15 (JD 2299160.5) on are
// Gregorian, earlier ones Julian-calendar dates.  The date is that of the day
// number floor(jd + 0.5), so the last instant before a midnight keeps its
// day (the day is never the sum of day and fraction, rounded).  The time of day comes from
// fmod(jd - floor(jd) + 0.5, 1); seconds and nanoseconds are truncated,
// never rounded, so a whole hour can come back as the last nanoseconds of the
// hour before.  A Julian date inside the last second of a day that a negative
// leap second shortens (a label UTC leaves out) gives 0h of the next day.
// Throws std::invalid_argument when jd is not finite or its day
// number floor(jd + 0.5) does not fit a signed 32-bit integer.
CalendarFields calendar_fields_of_julian_date(double jd);

// calendar_fields_of_julian_date for many Julian dates in a row, bit for bit
// the same fields and exceptions.  The calendar date of the last day number
// converted is kept, so that successive instants of one day share its
// computation; a converter belongs to one caller (one loop, one thread).
class JulianDateConverter {
 public:
  CalendarFields operator()(double jd);
  // fields[i] = (*this)(jd[i]) for i < count, the clocks of four instants at a
  // time (in vector registers on CPUs with AVX2).  Throws as operator() does,
  // before any clock field is written.
  void convert(const double* jd, size_t count, CalendarFields* fields);

 private:
  // Writes year, month and day of jd's day number into f (checked).
  void set_date(double jd, CalendarFields& f);

  int64_t day_number_ = INT64_MIN;  // no Julian date has this day number
  CalendarFields date_{};           // year, month and day of day_number_
};

// Whether calendar_fields_of_julian_date accepts jd: finite, with a day
// number floor(jd + 0.5) that fits a signed 32-bit integer.
bool has_calendar_fields(double jd);

// The instant whose UTC Julian date is jd: the DateTime of the fields above
// (same exceptions).
DateTime jd_to_datetime(double jd);

}  // namespace tempyx
