#include "tempyx/time/datetime.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

using detail::checked_add;

namespace {

// Moves whole units of `low` above its range [.., base) into `high`: the same
// result as subtracting base and adding 1 while low > base - 1, done with one
// integer division.  Negative values are left alone (no borrow).
void carry(int32_t& low, int32_t base, int32_t& high, const char* high_name) {
  if (low < base) return;
  const int32_t units = low / base;
  low -= units * base;
  high = checked_add(high, units, high_name);
}

// Julian date (UTC) of the calendar fields, proleptic Gregorian.  Linear in
// day and the clock fields, so overflowing or negative values still name the
// instant they denote; months -9 to 14 count from the given year.
double julian_date(const DateTime& t) {
  int64_t m = t.month;
  int64_t y = t.year;
  if (t.month < 3) {
    m += 12;
    y -= 1;
  }
  const int64_t b = y / 400 - y / 100;
  const double day_part = t.day + (static_cast<double>(b) + std::floor(30.6001 * (m + 1)) +
                                   std::floor(365.25 * static_cast<double>(y)) + 1720996.5);
  const double day_fraction =
      (((t.nanosecond / 1e9 + t.second) / 60 + t.minute) / 60 + t.hour) / 24;
  return day_fraction + day_part;
}

}  // namespace

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second, int32_t nanosecond)
    : year(year),
      month(month),
      day(day),
      hour(hour),
      minute(minute),
      second(second),
      nanosecond(nanosecond) {
  setup();
}

void DateTime::setup() {
  carry(nanosecond, 1000000000, second, "second");
  carry(second, 60, minute, "minute");
  carry(minute, 60, hour, "hour");
  carry(hour, 24, day, "day");

  jd_utc = julian_date(*this);
  mjd_utc = jd_utc - MJD_OFFSET;

  tai_minus_utc = tai_minus_utc_at(jd_utc);
  const EopValues eop = eop_at(mjd_utc);
  ut1_minus_utc = eop.ut1_minus_utc;

  jd_ut1 = jd_utc + ut1_minus_utc / SECONDS_PER_DAY;
  jd_tai = jd_utc + tai_minus_utc / SECONDS_PER_DAY;
  mjd_ut1 = mjd_utc + ut1_minus_utc / SECONDS_PER_DAY;
  mjd_tai = mjd_utc + tai_minus_utc / SECONDS_PER_DAY;
  jd_tt = jd_tai + TT_MINUS_TAI / SECONDS_PER_DAY;
  mjd_tt = mjd_tai + TT_MINUS_TAI / SECONDS_PER_DAY;
  centuries_tt = (jd_tt - JD_J2000) / DAYS_PER_JULIAN_CENTURY;

  // T^3 as pow gives it, formed once for the obliquity and the Moon's node.
  const double centuries_cubed = std::pow(centuries_tt, 3);
  mean_obliquity = mean_obliquity_iau1980(centuries_tt, centuries_cubed);
  gmst = gmst_iau1982(jd_ut1);
  const std::array<double, 2> nutation = delta_psi_delta_epsilon();
  delta_psi = nutation[0];
  delta_epsilon = nutation[1];
  gast = gast_iau1994(gmst, delta_psi, mean_obliquity, centuries_tt, centuries_cubed);

  px = eop.px;
  py = eop.py;
}

std::array<double, 2> DateTime::delta_psi_delta_epsilon() const {
  return tempyx::nutation_iau1980(centuries_tt);
}

Eigen::Matrix3d DateTime::gtod_to_itrf() const { return tempyx::polar_motion_matrix(px, py); }

Eigen::Matrix3d DateTime::teme_to_gtod() const { return tempyx::earth_rotation_matrix(gmst); }

Eigen::Matrix3d DateTime::tod_to_teme() const {
  return tempyx::equinox_matrix(delta_psi, mean_obliquity);
}

Eigen::Matrix3d DateTime::mod_to_tod() const {
  return tempyx::nutation_matrix(mean_obliquity, delta_epsilon, delta_psi);
}

Eigen::Matrix3d DateTime::j2000_to_mod() const {
  return tempyx::precession_matrix_iau1976(centuries_tt);
}

Eigen::Matrix3d DateTime::itrf_to_j2000() const {
  const Eigen::Matrix3d wg = gtod_to_itrf() * teme_to_gtod();
  const Eigen::Matrix3d wge = wg * tod_to_teme();
  const Eigen::Matrix3d wgen = wge * mod_to_tod();
  const Eigen::Matrix3d j2000_to_itrf = wgen * j2000_to_mod();
  return j2000_to_itrf.transpose();
}

}  // namespace tempyx
