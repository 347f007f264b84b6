#include "tempyx/time/datetime.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/trig.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

using detail::checked_add;
using detail::floor_div;

namespace {

// The fraction of the day of the clock fields (each taken as a double),
// linear in each, so negative or overflowing fields still name their instant.
// Julian date = day fraction + day part.
double day_fraction(double hour, double minute, double second, double nanosecond) {
  return (((nanosecond / 1e9 + second) / 60 + minute) / 60 + hour) / 24;
}

}  // namespace

namespace detail {

// The whole-day part of the Julian date (UTC) of the calendar fields,
// proleptic Gregorian: the Julian date of 0h of day 0 of the month, plus day.
// Linear in day, so overflowing or negative days still name the instant they
// denote; months -9 to 14 count from the given year.  The Gregorian
// correction b counts the century years without a leap day by floor
// division (Meeus, Astronomical Algorithms, 1991, ch. 7: A = INT(Y / 100),
// B = 2 - A + INT(A / 4), INT the floor), so that it holds for negative
// years too: divisions truncating toward zero made March of the year -100
// to February of -99 (and of every negative century year not divisible by
// 400) a day late, as though those years had a 29 February.
double julian_day_part(const DateTime& t) {
  int64_t m = t.month;
  int64_t y = t.year;
  if (t.month < 3) {
    m += 12;
    y -= 1;
  }
  const int64_t b = floor_div(y, 400) - floor_div(y, 100);
  return t.day + (static_cast<double>(b) + std::floor(30.6001 * (m + 1)) +
                  std::floor(365.25 * static_cast<double>(y)) + 1720996.5);
}

// The Julian date (UTC) of the record's calendar fields, as the set-up forms it.
double julian_date_utc(const DateTime& t) {
  return day_fraction(t.hour, t.minute, t.second, t.nanosecond) + julian_day_part(t);
}

int64_t clock_seconds(const DateTime& t) {
  return (int64_t{t.hour} * 60 + t.minute) * 60 + t.second;
}

}  // namespace detail

using detail::clock_seconds;
using detail::julian_date_utc;
using detail::julian_day_part;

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

// Whole seconds of the clock fields since 0h of the fields' day, the
// nanoseconds' whole seconds included (floored): exact for every int32 field.
int64_t whole_seconds_of_clock(const DateTime& t) {
  return clock_seconds(t) + floor_div(t.nanosecond, 1000000000);
}

// Days from 0h of the fields' day (julian_day_part) to 0h of the UTC day the
// label falls in, exactly: 0 once the clock fields are carried and none is
// negative, -1 or less when negative fields name an earlier day.
int64_t days_to_label_day(const DateTime& t) {
  if (t.hour >= 0 && t.minute >= 0 && t.second >= 0 && t.nanosecond >= 0) return 0;
  return floor_div(whole_seconds_of_clock(t), 86400);
}

// A negative leap second leaves the last leap.missing_seconds labels of the
// day before leap.missing_until out of UTC.  A label inside them names no
// instant; it is moved to the instant that follows them, 0h of the next day
// (as a Julian date inside them is), so that TAI never steps back along
// increasing labels: 23:59:59.25 of such a day becomes 00:00:00 of the next
// (day 32 of December, as the carry never moves into the month).  Returns
// whether the fields moved.
bool carry_out_of_missing_second(DateTime& t, const LeapOffset& leap) {
  // Seconds from the leap's 0h to the label, in integers: exact.
  const auto days = static_cast<int64_t>(julian_day_part(t) - leap.missing_until);
  const int64_t seconds = days * 86400 + clock_seconds(t);
  const int64_t whole = seconds + floor_div(t.nanosecond, 1000000000);
  if (!(whole >= -static_cast<int64_t>(leap.missing_seconds) && whole < 0)) return false;
  // Taking `seconds` and the nanoseconds away leaves the leap's 0h itself.
  t.second = detail::checked_int32(int64_t{t.second} - seconds, "second");
  t.nanosecond = 0;
  carry(t.second, 60, t.minute, "minute");
  carry(t.minute, 60, t.hour, "hour");
  carry(t.hour, 24, t.day, "day");
  return true;
}

}  // namespace

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second, int32_t nanosecond)
    : DateTime(FieldsOnly{}, year, month, day, hour, minute, second, nanosecond) {
  setup();
}

DateTime::DateTime(FieldsOnly, int32_t year, int32_t month, int32_t day, int32_t hour,
                   int32_t minute, int32_t second, int32_t nanosecond)
    : year(year),
      month(month),
      day(day),
      hour(hour),
      minute(minute),
      second(second),
      nanosecond(nanosecond) {}

namespace {

using detail::SeriesPath;

// The part of setup before the nutation series, for the N records of group:
// the carry, the four time scales, the table look-ups, the mean obliquity
// and GMST.  Writes T^3 as pow gives it into centuries_cubed, formed once for
// every polynomial of the instant.  Each stage runs over the group before the
// next begins, so that the instants' chains of divisions overlap in the CPU;
// every record gets exactly the operations it gets alone (N = 1).
template <size_t N>
TEMPYX_INLINE void set_up_before_nutation(DateTime* group, double (&centuries_cubed)[N]) {
  for (size_t j = 0; j < N; ++j) {
    DateTime& t = group[j];
    carry(t.nanosecond, 1000000000, t.second, "second");
    carry(t.second, 60, t.minute, "minute");
    carry(t.minute, 60, t.hour, "hour");
    carry(t.hour, 24, t.day, "day");
  }
  // The stages below work on arrays of the group's values, which the
  // compiler can take into vector registers (each lane the same operations).
  double day_part[N], hour[N], minute[N], second[N], nanosecond[N];
  for (size_t j = 0; j < N; ++j) {
    day_part[j] = julian_day_part(group[j]);
    hour[j] = group[j].hour;
    minute[j] = group[j].minute;
    second[j] = group[j].second;
    nanosecond[j] = group[j].nanosecond;
  }
  double jd_utc[N], mjd_utc[N];
  for (size_t j = 0; j < N; ++j) {
    jd_utc[j] = day_fraction(hour[j], minute[j], second[j], nanosecond[j]) + day_part[j];
    mjd_utc[j] = jd_utc[j] - MJD_OFFSET;
  }
  // The offsets of the UTC day the label falls in, for every label up to its
  // last, whatever jd_utc rounds to (the last ~20 us of a day round up to
  // the next 0h): TAI - UTC of the row in force at its 0h, and the
  // Earth-orientation rows of that day and the next.
  double tai_minus_utc[N], ut1_minus_utc[N];
  for (size_t j = 0; j < N; ++j) {
    double day_0h = day_part[j] + static_cast<double>(days_to_label_day(group[j]));
    LeapOffset leap = leap_offset_on_day(day_0h);
    if (leap.missing_seconds > 0 && carry_out_of_missing_second(group[j], leap)) {
      jd_utc[j] = julian_date_utc(group[j]);
      mjd_utc[j] = jd_utc[j] - MJD_OFFSET;
      day_0h = leap.missing_until;
      leap = leap_offset_on_day(day_0h);
    }
    tai_minus_utc[j] = leap.tai_minus_utc;
    const EopValues eop = eop_on_day(day_0h - MJD_OFFSET, mjd_utc[j]);
    ut1_minus_utc[j] = eop.ut1_minus_utc;
    group[j].px = eop.px;
    group[j].py = eop.py;
  }
  double jd_ut1[N], jd_tai[N], mjd_ut1[N], mjd_tai[N], jd_tt[N], mjd_tt[N], centuries[N];
  for (size_t j = 0; j < N; ++j) {
    jd_ut1[j] = jd_utc[j] + ut1_minus_utc[j] / SECONDS_PER_DAY;
    jd_tai[j] = jd_utc[j] + tai_minus_utc[j] / SECONDS_PER_DAY;
    mjd_ut1[j] = mjd_utc[j] + ut1_minus_utc[j] / SECONDS_PER_DAY;
    mjd_tai[j] = mjd_utc[j] + tai_minus_utc[j] / SECONDS_PER_DAY;
    jd_tt[j] = jd_tai[j] + TT_MINUS_TAI / SECONDS_PER_DAY;
    mjd_tt[j] = mjd_tai[j] + TT_MINUS_TAI / SECONDS_PER_DAY;
    centuries[j] = (jd_tt[j] - JD_J2000) / DAYS_PER_JULIAN_CENTURY;
  }
  for (size_t j = 0; j < N; ++j) centuries_cubed[j] = cube_as_pow(centuries[j]);
  for (size_t j = 0; j < N; ++j) {
    DateTime& t = group[j];
    t.jd_utc = jd_utc[j];
    t.mjd_utc = mjd_utc[j];
    t.tai_minus_utc = tai_minus_utc[j];
    t.ut1_minus_utc = ut1_minus_utc[j];
    t.jd_ut1 = jd_ut1[j];
    t.jd_tai = jd_tai[j];
    t.mjd_ut1 = mjd_ut1[j];
    t.mjd_tai = mjd_tai[j];
    t.jd_tt = jd_tt[j];
    t.mjd_tt = mjd_tt[j];
    t.centuries_tt = centuries[j];
    t.mean_obliquity = mean_obliquity_iau1980(centuries[j], centuries_cubed[j]);
  }
  for (size_t j = 0; j < N; ++j) group[j].gmst = gmst_iau1982(jd_ut1[j]);
}

// The cosines and sines GAST takes for TRIG_LANES instants at once, by the
// form of `path`: out_cos[j] = cos(mean_obliquity[j]), out_sin[j] =
// sin(two_omega[j]).
void sidereal_trig(SeriesPath path, const double (&mean_obliquity)[TRIG_LANES],
                   const double (&two_omega)[TRIG_LANES], double (&out_cos)[TRIG_LANES],
                   double (&out_sin)[TRIG_LANES]) {
  if (path == SeriesPath::portable) {
    detail::cos_sin_lanes_portable(mean_obliquity, two_omega, out_cos, out_sin);
  } else {
    cos_sin_lanes(mean_obliquity, two_omega, out_cos, out_sin);
  }
}

// The rest of setup: the nutation fields and GAST, which shares the Moon's
// node and its sine with the series.
void set_up_after_nutation(DateTime& t, const NutationTerms& nutation, double cos_mean_obliquity,
                           double sin_two_omega) {
  t.delta_psi = nutation.delta_psi;
  t.delta_epsilon = nutation.delta_epsilon;
  t.gast = gast_iau1994_from_terms(t.gmst, t.delta_psi, cos_mean_obliquity, nutation.sin_omega,
                                   sin_two_omega);
}

}  // namespace

namespace detail {

void set_up_instant(DateTime& record, SeriesPath path) {
  double cubed[1];
  set_up_before_nutation(&record, cubed);
  const double centuries_cubed = cubed[0];
  const double t = record.centuries_tt;
  const NutationTerms terms = path == SeriesPath::portable
                                  ? nutation_iau1980_terms_portable(t, centuries_cubed)
                                  : nutation_iau1980_terms(t, centuries_cubed);
  // Every lane holds this instant's angles: a lane's value is that of the
  // same angle in any lane of the many-instant form.
  const double mean_obliquity[TRIG_LANES] = {record.mean_obliquity, record.mean_obliquity,
                                             record.mean_obliquity, record.mean_obliquity};
  const double two_omega = 2 * terms.omega;
  const double two_omegas[TRIG_LANES] = {two_omega, two_omega, two_omega, two_omega};
  double cosines[TRIG_LANES];
  double sines[TRIG_LANES];
  sidereal_trig(path, mean_obliquity, two_omegas, cosines, sines);
  set_up_after_nutation(record, terms, cosines[0], sines[0]);
}

// Compiled twice, chosen once per process by the CPU: with AVX2 the stages of
// set_up_before_nutation take four instants per vector operation.  Without
// FMA in either, so each lane's operations round as the scalar ones do.
TEMPYX_KERNEL void set_up_instants(DateTime* records, size_t count, SeriesPath path) {
  static_assert(NUTATION_BATCH == TRIG_LANES, "one instant per lane in both");
  size_t i = 0;
  for (; i + NUTATION_BATCH <= count; i += NUTATION_BATCH) {
    DateTime* group = records + i;
    double centuries_tt[NUTATION_BATCH];
    double centuries_cubed[NUTATION_BATCH];
    double mean_obliquity[NUTATION_BATCH];
    set_up_before_nutation(group, centuries_cubed);
    for (int j = 0; j < NUTATION_BATCH; ++j) {
      centuries_tt[j] = group[j].centuries_tt;
      mean_obliquity[j] = group[j].mean_obliquity;
    }
    NutationTerms terms[NUTATION_BATCH];
    if (path == SeriesPath::portable) {
      nutation_iau1980_terms_batch_portable(centuries_tt, centuries_cubed, terms);
    } else {
      nutation_iau1980_terms_batch(centuries_tt, centuries_cubed, terms);
    }
    double two_omega[NUTATION_BATCH];
    for (int j = 0; j < NUTATION_BATCH; ++j) two_omega[j] = 2 * terms[j].omega;
    double cosines[NUTATION_BATCH];
    double sines[NUTATION_BATCH];
    sidereal_trig(path, mean_obliquity, two_omega, cosines, sines);
    for (int j = 0; j < NUTATION_BATCH; ++j) {
      set_up_after_nutation(group[j], terms[j], cosines[j], sines[j]);
    }
  }
  for (; i < count; ++i) set_up_instant(records[i], path);
}

}  // namespace detail

void set_up_instants(DateTime* records, size_t count) {
  detail::set_up_instants(records, count, detail::SeriesPath::dispatched);
}

void DateTime::setup() { detail::set_up_instant(*this, detail::SeriesPath::dispatched); }

std::array<double, 2> DateTime::delta_psi_delta_epsilon() const {
  return nutation_iau1980(centuries_tt);
}

Eigen::Matrix3d DateTime::gtod_to_itrf() const { return polar_motion_matrix(px, py); }

Eigen::Matrix3d DateTime::teme_to_gtod() const { return earth_rotation_matrix(gmst); }

Eigen::Matrix3d DateTime::tod_to_teme() const { return equinox_matrix(delta_psi, mean_obliquity); }

Eigen::Matrix3d DateTime::mod_to_tod() const {
  return nutation_matrix(mean_obliquity, delta_epsilon, delta_psi);
}

Eigen::Matrix3d DateTime::j2000_to_mod() const { return precession_matrix_iau1976(centuries_tt); }

StateVector DateTime::teme_to_itrf(const StateVector& teme) const {
  return teme_to_itrf_state(teme_to_gtod(), gtod_to_itrf(), teme);
}

StateVector DateTime::itrf_to_teme(const StateVector& itrf) const {
  return itrf_to_teme_state(teme_to_gtod(), gtod_to_itrf(), itrf);
}

void itrf_to_j2000_of(const DateTime* records, size_t count, Eigen::Matrix3d* out) {
  size_t i = 0;
  for (; i + TRIG_LANES <= count; i += TRIG_LANES) {
    ChainInputs in[TRIG_LANES];
    for (int j = 0; j < TRIG_LANES; ++j) {
      const DateTime& t = records[i + j];
      in[j] = ChainInputs{
          t.px, t.py, t.gmst, t.delta_psi, t.delta_epsilon, t.mean_obliquity, t.centuries_tt};
    }
    const unsigned written = itrf_to_j2000_written_out_lanes(in, out + i);
    for (int j = 0; j < TRIG_LANES; ++j) {
      if ((written & (1u << j)) == 0) out[i + j] = records[i + j].itrf_to_j2000();
    }
  }
  for (; i < count; ++i) out[i] = records[i].itrf_to_j2000();
}

Eigen::Matrix3d DateTime::itrf_to_j2000() const {
  Eigen::Matrix3d m;
  if (itrf_to_j2000_written_out(px, py, gmst, delta_psi, delta_epsilon, mean_obliquity,
                                centuries_tt, m)) {
    return m;
  }
  // The product of the five methods' matrices; the mean obliquity's cosine
  // and sine serve both the equinox and the nutation rotation.
  const CosSin obliquity = cos_sin(mean_obliquity);
  const Eigen::Matrix3d wg = product_3x3(gtod_to_itrf(), teme_to_gtod());
  const Eigen::Matrix3d wge = product_3x3(wg, equinox_matrix(delta_psi, obliquity));
  const Eigen::Matrix3d wgen =
      product_3x3(wge, nutation_matrix(mean_obliquity, obliquity, delta_epsilon, delta_psi));
  const Eigen::Matrix3d j2000_to_itrf = product_3x3(wgen, j2000_to_mod());
  return j2000_to_itrf.transpose();
}

}  // namespace tempyx
