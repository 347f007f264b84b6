#include "tempyx/time/datetime.hpp"

#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"
#include "tempyx/time/checked.hpp"

namespace tempyx {

using detail::checked_add;
using detail::floor_div;

namespace {

// The fraction of the day of the clock fields (each taken as a double),
// linear in each, so negative or overflowing fields still name their instant,
// for one instant or one per lane.  Julian date = day fraction + day part.
template <typename V>
TEMPYX_INLINE void day_fraction(const V& hour, const V& minute, const V& second,
                                const V& nanosecond, V& fraction) {
  fraction = (((nanosecond / 1e9 + second) / 60 + minute) / 60 + hour) / 24;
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
  double fraction;
  day_fraction<double>(t.hour, t.minute, t.second, t.nanosecond, fraction);
  return fraction + julian_day_part(t);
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

using platform::lane;
using platform::LANES;
using platform::LANES_OF;
using platform::set_lane;

// The set-up of an instant, written once for one instant (V = double) and
// for platform::LANES (V = platform::Lanes4, group[j] in lane j): every
// record gets exactly the operations it gets alone, so that setup() and
// set_up_instants leave it bit for bit the same.

// The part before the nutation series: the carry, the four time scales, the
// table look-ups, the mean obliquity and GMST.  Writes T^3 as pow gives it
// into centuries_cubed, formed once for every polynomial of the instant.
template <typename V>
TEMPYX_INLINE void set_up_before_nutation(DateTime* group, V& centuries_cubed) {
  constexpr int N = LANES_OF<V>;
  for (int j = 0; j < N; ++j) {
    DateTime& t = group[j];
    carry(t.nanosecond, 1000000000, t.second, "second");
    carry(t.second, 60, t.minute, "minute");
    carry(t.minute, 60, t.hour, "hour");
    carry(t.hour, 24, t.day, "day");
  }
  V day_part, hour, minute, second, nanosecond;
  for (int j = 0; j < N; ++j) {
    set_lane(day_part, j, julian_day_part(group[j]));
    set_lane(hour, j, group[j].hour);
    set_lane(minute, j, group[j].minute);
    set_lane(second, j, group[j].second);
    set_lane(nanosecond, j, group[j].nanosecond);
  }
  V fraction;
  day_fraction(hour, minute, second, nanosecond, fraction);
  V jd_utc = fraction + day_part;
  V mjd_utc = jd_utc - MJD_OFFSET;
  // The offsets of the UTC day the label falls in, for every label up to its
  // last, whatever jd_utc rounds to (the last ~20 us of a day round up to
  // the next 0h): TAI - UTC of the row in force at its 0h, and the
  // Earth-orientation rows of that day and the next.
  V tai_minus_utc, ut1_minus_utc;
  for (int j = 0; j < N; ++j) {
    double day_0h = lane(day_part, j) + static_cast<double>(days_to_label_day(group[j]));
    LeapOffset leap = leap_offset_on_day(day_0h);
    if (leap.missing_seconds > 0 && carry_out_of_missing_second(group[j], leap)) {
      set_lane(jd_utc, j, julian_date_utc(group[j]));
      set_lane(mjd_utc, j, lane(jd_utc, j) - MJD_OFFSET);
      day_0h = leap.missing_until;
      leap = leap_offset_on_day(day_0h);
    }
    set_lane(tai_minus_utc, j, leap.tai_minus_utc);
    const EopValues eop = eop_on_day(day_0h - MJD_OFFSET, lane(mjd_utc, j));
    set_lane(ut1_minus_utc, j, eop.ut1_minus_utc);
    group[j].px = eop.px;
    group[j].py = eop.py;
  }
  const V jd_ut1 = jd_utc + ut1_minus_utc / SECONDS_PER_DAY;
  const V jd_tai = jd_utc + tai_minus_utc / SECONDS_PER_DAY;
  const V mjd_ut1 = mjd_utc + ut1_minus_utc / SECONDS_PER_DAY;
  const V mjd_tai = mjd_utc + tai_minus_utc / SECONDS_PER_DAY;
  const V jd_tt = jd_tai + TT_MINUS_TAI / SECONDS_PER_DAY;
  const V mjd_tt = mjd_tai + TT_MINUS_TAI / SECONDS_PER_DAY;
  const V centuries = (jd_tt - JD_J2000) / DAYS_PER_JULIAN_CENTURY;
  for (int j = 0; j < N; ++j) set_lane(centuries_cubed, j, cube_as_pow(lane(centuries, j)));
  for (int j = 0; j < N; ++j) {
    DateTime& t = group[j];
    t.jd_utc = lane(jd_utc, j);
    t.mjd_utc = lane(mjd_utc, j);
    t.tai_minus_utc = lane(tai_minus_utc, j);
    t.ut1_minus_utc = lane(ut1_minus_utc, j);
    t.jd_ut1 = lane(jd_ut1, j);
    t.jd_tai = lane(jd_tai, j);
    t.mjd_ut1 = lane(mjd_ut1, j);
    t.mjd_tai = lane(mjd_tai, j);
    t.jd_tt = lane(jd_tt, j);
    t.mjd_tt = lane(mjd_tt, j);
    t.centuries_tt = lane(centuries, j);
    t.mean_obliquity = mean_obliquity_iau1980(t.centuries_tt, lane(centuries_cubed, j));
  }
  for (int j = 0; j < N; ++j) group[j].gmst = gmst_iau1982(lane(jd_ut1, j));
}

// setup() of the LANES_OF<V> records of group, the series and GAST's
// cosine and sine from Sines: the nutation fields and GAST, which shares the
// Moon's node and its sine with the series.
template <typename V, typename Sines>
TEMPYX_INLINE void set_up_group(DateTime* group) {
  constexpr int N = LANES_OF<V>;
  V centuries_cubed;
  set_up_before_nutation(group, centuries_cubed);
  V centuries_tt, mean_obliquity;
  for (int j = 0; j < N; ++j) {
    set_lane(centuries_tt, j, group[j].centuries_tt);
    set_lane(mean_obliquity, j, group[j].mean_obliquity);
  }
  NutationTermsOf<V> terms;
  nutation_terms_of<V, Sines>(centuries_tt, centuries_cubed, terms);
  const V two_omega = 2.0 * terms.omega;
  V cos_mean_obliquity, sin_two_omega;
  Sines::cos_sin(mean_obliquity, two_omega, cos_mean_obliquity, sin_two_omega);
  for (int j = 0; j < N; ++j) {
    DateTime& t = group[j];
    t.delta_psi = lane(terms.delta_psi, j);
    t.delta_epsilon = lane(terms.delta_epsilon, j);
    t.gast = gast_iau1994_from_terms(t.gmst, t.delta_psi, lane(cos_mean_obliquity, j),
                                     lane(terms.sin_omega, j), lane(sin_two_omega, j));
  }
}

template <typename Sines>
TEMPYX_INLINE void set_up_instants_of(DateTime* records, size_t count) {
  size_t i = 0;
  for (; i + LANES <= count; i += LANES) set_up_group<platform::Lanes4, Sines>(records + i);
  for (; i < count; ++i) set_up_group<double, Sines>(records + i);
}

}  // namespace

namespace detail {

template <typename Sines>
void set_up_instants_with(DateTime* records, size_t count) {
  set_up_instants_of<Sines>(records, count);
}

template void set_up_instants_with<platform::PortableSines>(DateTime* records, size_t count);

// The set-up instantiated once per CPU form (TEMPYX_FOR_EACH_CPU), one
// instant and four (external linkage, so that clang does not take the AVX2
// versions for functions it calls unused).
TEMPYX_FOR_EACH_CPU(void, set_up_one_for_cpu, (DateTime & record),
                    set_up_group<double, Sines>(&record);)

TEMPYX_FOR_EACH_CPU(void, set_up_four_for_cpu, (DateTime * group),
                    set_up_group<platform::Lanes4, Sines>(group);)

}  // namespace detail

void set_up_instants(DateTime* records, size_t count) {
  size_t i = 0;
  for (; i + LANES <= count; i += LANES) detail::set_up_four_for_cpu(records + i);
  for (; i < count; ++i) detail::set_up_one_for_cpu(records[i]);
}

void DateTime::setup() { detail::set_up_one_for_cpu(*this); }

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
  for (; i + LANES <= count; i += LANES) {
    ChainInputs in[LANES];
    for (int j = 0; j < LANES; ++j) {
      const DateTime& t = records[i + j];
      in[j] = ChainInputs{
          t.px, t.py, t.gmst, t.delta_psi, t.delta_epsilon, t.mean_obliquity, t.centuries_tt};
    }
    const unsigned written = itrf_to_j2000_written_out_lanes(in, out + i);
    for (int j = 0; j < LANES; ++j) {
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
