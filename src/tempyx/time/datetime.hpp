#pragma once

// The instant record: a UTC calendar instant and every quantity derived from
// it on the UTC, UT1, TAI and TT scales.

#include <Eigen/Core>
#include <array>
#include <cstddef>
#include <cstdint>

#include "tempyx/frames/state_vectors.hpp"
#include "tempyx/time/timedelta.hpp"

namespace tempyx {

// A UTC calendar instant (proleptic Gregorian calendar).  The seven calendar
// fields are its identity; setup() derives every other field from them, once,
// at construction.  Assigning a field afterwards recomputes nothing.
struct DateTime {
  // Calendar fields, UTC.  After setup the clock fields are carried upward
  // (nanosecond into second, second into minute, minute into hour, hour into
  // day); nothing else is normalised: negative fields stay negative, day is
  // never carried into month, month never into year.  A label that a negative
  // leap second leaves out of UTC (23:59:59.x of the day before a row whose
  // TAI - UTC is 1 s lower) names the instant that follows the missing
  // second: it becomes 00:00:00 of the next day (day 32 of December), as a
  // Julian date inside the missing second does, so that TAI never decreases
  // along increasing labels.
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
  int32_t nanosecond;

  // Julian and modified Julian dates on the four scales, days.
  double jd_utc;
  double jd_ut1;
  double jd_tai;
  double jd_tt;
  double mjd_utc;
  double mjd_ut1;
  double mjd_tai;
  double mjd_tt;
  double centuries_tt;    // Julian centuries of TT since J2000.0
  double gmst;            // Greenwich mean sidereal time (IAU 1982), radians, unwrapped
  double gast;            // Greenwich apparent sidereal time, radians, unwrapped
  double delta_psi;       // nutation in longitude (IAU 1980), radians
  double delta_epsilon;   // nutation in obliquity (IAU 1980), radians
  double mean_obliquity;  // mean obliquity of the ecliptic (IAU 1980), radians
  double px;              // polar motion x, arcseconds
  double py;              // polar motion y, arcseconds
  double tai_minus_utc;   // leap-second offset, seconds
  double ut1_minus_utc;   // UT1 - UTC, seconds

  // Stores the seven fields unchanged and runs setup().  Throws
  // std::overflow_error when a carry would push a field past the int32 range.
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
           int32_t second = 0, int32_t nanosecond = 0);

  // Tag of the constructor below.
  struct FieldsOnly {};
  // Stores the seven fields unchanged and leaves every derived field
  // unwritten, for a caller that sets the record up next
  // (tempyx::set_up_instants, or setup()).
  DateTime(FieldsOnly, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
           int32_t second, int32_t nanosecond);

  // Carries the clock fields and writes every derived field, in one pass.
  void setup();

  // Nutation {delta_psi, delta_epsilon} in radians (IAU 1980 series) at this
  // record's centuries_tt.  Reads nothing else and writes nothing.
  std::array<double, 2> delta_psi_delta_epsilon() const;

  // Frame matrices from the fields as they are now, r_target = M * r_source.
  Eigen::Matrix3d gtod_to_itrf() const;   // polar motion (px, py)
  Eigen::Matrix3d teme_to_gtod() const;   // Earth rotation by gmst
  Eigen::Matrix3d tod_to_teme() const;    // delta_psi cos(mean_obliquity) about the pole
  Eigen::Matrix3d mod_to_tod() const;     // IAU 1980 nutation
  Eigen::Matrix3d j2000_to_mod() const;   // IAU 1976 precession
  Eigen::Matrix3d itrf_to_j2000() const;  // transpose of the whole chain

  // A position and velocity from TEME to ITRF and back, by teme_to_gtod() and
  // gtod_to_itrf() with the velocity of the Earth's rotation
  // (frames/state_vectors.hpp); positions in any length unit, velocities
  // in the same unit per second.
  StateVector teme_to_itrf(const StateVector& teme) const;
  StateVector itrf_to_teme(const StateVector& itrf) const;

  // Calendar arithmetic, field by field on the seven calendar fields, then
  // setup() on the result.  Throws std::overflow_error naming the field when a
  // sum or difference leaves the int32 range.
  DateTime operator+(const TimeDelta& delta) const;
  DateTime operator-(const TimeDelta& delta) const;
  // Calendar difference: the seven field differences, this minus other,
  // without carry or borrow.  Not an elapsed time.
  TimeDelta operator-(const DateTime& other) const;
};

// Runs setup() on records[0 .. count - 1], platform::LANES instants at a
// time (one per vector lane).  Each record ends bit for bit as its own
// setup() leaves it.  No heap allocation.
void set_up_instants(DateTime* records, size_t count);

// records[i].itrf_to_j2000() into out[i] for i < count, bit for bit, the
// sines and cosines of the chain's angles formed for four instants per call.
// No heap allocation.
void itrf_to_j2000_of(const DateTime* records, size_t count, Eigen::Matrix3d* out);

namespace detail {

// The whole-day part of the UTC Julian date of t's calendar fields (0h of
// day 0 of the month plus day, always a whole number and a half), and the
// UTC Julian date the set-up forms from them: day_fraction + day part, with
// day_fraction = (((nanosecond / 1e9 + second) / 60 + minute) / 60 + hour) / 24.
double julian_day_part(const DateTime& t);
double julian_date_utc(const DateTime& t);

// Whole seconds of t's hour, minute and second fields from 0h of the day that
// julian_day_part names (nanoseconds left out), exactly for every int32 field:
// (hour * 60 + minute) * 60 + second.
int64_t clock_seconds(const DateTime& t);

// set_up_instants with the sines and cosines of Sines (platform/math.hpp)
// rather than the form chosen for this CPU; instantiated for
// platform::PortableSines, the form of CPUs without AVX2 and of builds
// without the vector library.  count = 1 is setup() of that form.
template <typename Sines>
void set_up_instants_with(DateTime* records, size_t count);

}  // namespace detail

}  // namespace tempyx
