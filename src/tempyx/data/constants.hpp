#pragma once

// Physical and conversion constants shared by the time-scale and frame code.

namespace tempyx {

// pi as the nearest double.
constexpr double PI = 3.141592653589793;

// TT - TAI in seconds (exact by definition of TT).
constexpr double TT_MINUS_TAI = 32.184;

// Arcseconds in one radian, 648000 / pi.  Arcsecond quantities become radians
// by dividing by it.
constexpr double RAD_TO_ARCSECOND = 206264.80624709636;

// Julian date of the epoch J2000.0 (2000-01-01 12:00 TT), days.
constexpr double JD_J2000 = 2451545.0;

// Offset between Julian and modified Julian dates, days: MJD = JD - MJD_OFFSET.
constexpr double MJD_OFFSET = 2400000.5;

// Days in a Julian century.
constexpr double DAYS_PER_JULIAN_CENTURY = 36525.0;

// Seconds in a day of 86400 SI seconds.
constexpr double SECONDS_PER_DAY = 86400.0;

}  // namespace tempyx
