// Results of many instants written into buffers (time/array_writers.hpp),
// the four-instant Earth-rotation and polar-motion matrices behind them, the
// TEME <-> ITRF state vectors, and the compiled-in tables' spans.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bit_identity.hpp"
#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/state_vectors.hpp"
#include "tempyx/time/array_writers.hpp"
#include "tempyx/time/calendar.hpp"
#include "tempyx/time/checked.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/table_spans.hpp"
#include "tempyx/time/text.hpp"

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;
using tempyx::DateTime;
using tempyx::StateVector;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The same bits, NaN payloads and signs included: a result written for
// many instants is the one-instant result byte for byte, as the Python
// module's lists and arrays are compared.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult SameBits(const Matrix3d& a, const Matrix3d& b) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      if (!same_bits(a(i, j), b(i, j))) {
        return ::testing::AssertionFailure()
               << "entry (" << i << ", " << j << "): " << a(i, j) << " vs " << b(i, j);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameBits(const Vector3d& a, const Vector3d& b) {
  for (int i = 0; i < 3; ++i) {
    if (!same_bits(a(i), b(i))) {
      return ::testing::AssertionFailure() << "component " << i << ": " << a(i) << " vs " << b(i);
    }
  }
  return ::testing::AssertionSuccess();
}

// A few hundred instants of every kind: random ones over four centuries,
// carried and negative fields, and records whose pole or GMST was assigned
// values at the edges of arithmetic (zeros of both signs, subnormals,
// infinities, NaN, huge angles).  An odd count, so that the four-instant
// groups leave a tail.
std::vector<DateTime> varied_instants() {
  std::vector<DateTime> records;
  // The fixed seed gives the same sequence of random numbers on every run, so a failing index can
  // be reproduced.
  std::mt19937_64 random(20261218);
  // Days stop at 28 so that every random date exists in whichever month is drawn; days past a
  // month's end come from the list below instead. The minute distribution also supplies the
  // second, both running from 0 to 59.
  std::uniform_int_distribution<int32_t> year(1800, 2200), month(1, 12), day(1, 28), hour(0, 23),
      minute(0, 59), nanosecond(0, 999999999);
  for (int i = 0; i < 200; ++i) {
    records.emplace_back(year(random), month(random), day(random), hour(random), minute(random),
                         minute(random), nanosecond(random));
  }
  for (const DateTime& t :
       {DateTime(2010, 1, 32), DateTime(2009, 13, 1), DateTime(2010, 1, 1, -1),
        DateTime(2016, 12, 31, 23, 59, 60), DateTime(2000, -9, 1), DateTime(2000, 14, 1, 0, -53),
        DateTime(-4712, 1, 1, 12), DateTime(1, 1, 1, 0, 0, 0, -1)}) {
    records.push_back(t);
  }
  // Each of these ten values makes four records, one per field and one with all three set. The
  // assignment comes after construction and touches that member alone, so the record's other
  // fields keep the values the constructor gave them.
  const double specials[] = {0.0, -0.0, 5e-324, -5e-324, 1e-300, Inf, -Inf, NaN, 1e300, -7.5};
  for (double x : specials) {
    for (double DateTime::*field : {&DateTime::px, &DateTime::py, &DateTime::gmst}) {
      DateTime t(2020, 5, 17, 6, 30);
      t.*field = x;
      records.push_back(t);
    }
    DateTime all(2020, 5, 17, 6, 30);
    all.px = all.py = all.gmst = x;
    records.push_back(all);
  }
  // The lists above give 200 + 8 + 40 = 248 records, a multiple of four, so one more is added: 249
  // is 62 groups of four and a tail of one. Without this line the code for the leftover instants
  // would not run in the tests that use these records.
  if (records.size() % 4 == 0) records.emplace_back(2021, 2, 3);
  return records;
}

TEST(Writers, EveryFieldAndFrameMatrixIsTheInstantsOwnBitForBit) {
  const std::vector<DateTime> records = varied_instants();
  const size_t n = records.size();
  std::vector<double> values(n);
  for (double DateTime::*field :
       {&DateTime::jd_utc, &DateTime::jd_ut1, &DateTime::jd_tai, &DateTime::jd_tt,
        &DateTime::mjd_utc, &DateTime::mjd_ut1, &DateTime::mjd_tai, &DateTime::mjd_tt,
        &DateTime::gast, &DateTime::gmst, &DateTime::py, &DateTime::px, &DateTime::tai_minus_utc,
        &DateTime::ut1_minus_utc}) {
    tempyx::write_field(records.data(), n, field, values.data());
    // Comparing bits and not values matters here: NaN == NaN is false, and 0.0 == -0.0 is true, so
    // == would fail on the NaN records and miss a lost sign.
    for (size_t i = 0; i < n; ++i) ASSERT_TRUE(same_bits(values[i], records[i].*field)) << i;
  }
  std::vector<double> stack(9 * n);
  using Method = Matrix3d (DateTime::*)() const;
  for (Method method : {&DateTime::itrf_to_j2000, &DateTime::gtod_to_itrf, &DateTime::teme_to_gtod,
                        &DateTime::tod_to_teme, &DateTime::mod_to_tod, &DateTime::j2000_to_mod}) {
    tempyx::write_matrices(records.data(), n, method, stack.data());
    for (size_t i = 0; i < n; ++i) {
      const Matrix3d alone = (records[i].*method)();
      Matrix3d written;
      for (int r = 0; r < 3; ++r) {
        // The buffer holds nine doubles per instant, row by row: entry (1, 2) of instant 2 is at
        // 18 + 3 + 2 = 23. Eigen stores a Matrix3d by columns, so copying the nine doubles
        // straight into one would give the transpose.
        for (int c = 0; c < 3; ++c) written(r, c) = stack[9 * i + 3 * r + c];
      }
      ASSERT_TRUE(SameBits(written, alone)) << "instant " << i;
    }
  }
}

TEST(Writers, FourInstantRotationsAreTheOneInstantFormsBitForBit) {
  // Every pairing of special values across the four lanes and both angles.
  const double values[] = {0.0,  -0.0, 5e-324, -5e-324, 2.2e-308, 1e-12, -0.3, 0.0625,
                           0.07, 1e10, -1e300, Inf,     -Inf,     NaN,   3.0,  -6.2};
  const int count = sizeof values / sizeof values[0];
  for (int a = 0; a < count; ++a) {
    // The step of 3 takes b through 0, 3, 6, 9, 12 and 15, which with the 16 values of a makes 96
    // groups of four.
    for (int b = 0; b < count; b += 3) {
      // Lanes 0 and 1 hold the same pair with the angles swapped, and the other two mix in further
      // values and ordinary constants. For a = 5 and b = 3, px is {1e-12, -5e-324, 0.07, 0.1} and
      // py is {-5e-324, 1e-12, -0.2, -0.3}, the last from index (35 + 3) % 16 = 6. A lane that
      // leaked into its neighbour would show up as a difference in bits.
      const double px[4] = {values[a], values[b], values[(a + b) % count], 0.1};
      const double py[4] = {values[b], values[a], -0.2, values[(a * 7 + b) % count]};
      Matrix3d polar[4], rotation[4];
      tempyx::polar_motion_matrix_lanes(px, py, polar);
      // The px values serve as rotation angles here, since both functions take plain doubles.
      tempyx::earth_rotation_matrix_lanes(px, rotation);
      for (int j = 0; j < 4; ++j) {
        ASSERT_TRUE(SameBits(polar[j], tempyx::polar_motion_matrix(px[j], py[j])))
            << px[j] << " " << py[j];
        ASSERT_TRUE(SameBits(rotation[j], tempyx::earth_rotation_matrix(px[j]))) << px[j];
      }
    }
  }
}

// --- nanoseconds since 1970 ---------------------------------------------------

int64_t unix_ns(const DateTime& t) {
  int64_t out = 0;
  // An ASSERT macro needs a function returning void, so a refusal is recorded with EXPECT and the
  // caller still gets a value back: the 0 set above, as a refused conversion leaves out alone.
  EXPECT_TRUE(tempyx::unix_nanoseconds(t, out)) << tempyx::to_string(t);
  return out;
}

constexpr int64_t NS = 1000000000;
// NS is 64 bits wide, so the product is too; 86400 * 10^9 would not fit in an int. Every day
// counts 86400 seconds, leap seconds being left out of the count.
constexpr int64_t DAY_NS = 86400 * NS;

TEST(UnixNanoseconds, CountTheInstantTheFieldsDenote) {
  struct Case {
    DateTime t;
    int64_t expected;
  };
  // 30 * 365 days plus the 7 leap days of 1972 to 1996 make 10957.
  const int64_t jan_2000 = 10957 * DAY_NS;  // days from 1970-01-01 to 2000-01-01
  const Case cases[] = {
      {DateTime(1970, 1, 1), 0},
      {DateTime(1969, 12, 31, 23, 59, 59, 999999999), -1},
      {DateTime(2000, 1, 1, 12), jan_2000 + 43200 * NS},
      {DateTime(2000, 1, 32), jan_2000 + 31 * DAY_NS},
      {DateTime(2000, 2, 30), jan_2000 + 60 * DAY_NS},          // 1 March of a leap year
      {DateTime(2000, 1, 1, 0, -53), jan_2000 - 53 * 60 * NS},  // minute -53
      {DateTime(2000, 1, 1, -1, 0, 0, -1), jan_2000 - 3600 * NS - 1},
      {DateTime(1999, 12, 31, 23, 59, 60), jan_2000},             // second 60 carries
      {DateTime(1999, 13, 1), jan_2000},                          // month 13
      {DateTime(2000, 0, 1), jan_2000 - 31 * DAY_NS},             // month 0: December
      {DateTime(2000, -9, 1), jan_2000 - 306 * DAY_NS},           // month -9: March 1999
      {DateTime(2000, 14, 29), jan_2000 + (366 + 59) * DAY_NS},   // month 14: 29 Feb 2001 = 1 Mar
      {DateTime(2262, 4, 11, 23, 47, 16, 854775807), INT64_MAX},  // the last of datetime64[ns]
      {DateTime(1677, 9, 21, 0, 12, 43, 145224193), -INT64_MAX},  // the first
  };
  for (const Case& c : cases) EXPECT_EQ(unix_ns(c.t), c.expected) << tempyx::to_string(c.t);
}

TEST(UnixNanoseconds, MonthsOutsideTheYearCountAsTheJulianDateCountsThem) {
  // Months 1 to 12 are counted by the integer calendar, months -9 to 0 and
  // 13 and 14 by the record's Julian day: the same month named both ways
  // gives the same count, for any day of it.
  for (int32_t year = 1680; year < 2260; year += 7) {
    // Months 1 and 2 become 13 and 14 of the year before, and months 3 to 12 become -9 to 0 of the
    // year after: February 1680 is also month 14 of 1679, and March 1680 month -9 of 1681. The
    // years stay far enough inside the 64-bit range that even days -400 and 365 do not leave it.
    for (int32_t month = 1; month <= 12; ++month) {
      for (int32_t day : {-400, -1, 0, 1, 28, 29, 30, 31, 32, 365}) {
        const DateTime t(year, month, day, 5, 6, 7, 8);
        const DateTime other = month <= 2 ? DateTime(year - 1, month + 12, day, 5, 6, 7, 8)
                                          : DateTime(year + 1, month - 12, day, 5, 6, 7, 8);
        ASSERT_EQ(unix_ns(t), unix_ns(other)) << year << "-" << month << "-" << day;
      }
    }
  }
}

TEST(UnixNanoseconds, RefuseWhatASignedCountCannotHoldAndNameTheFirst) {
  // A value no call should write, so that the check after the loop can tell that a refusal leaves
  // the output untouched.
  int64_t out = 7;
  // The first two are one nanosecond outside the accepted ends. The second would be exactly
  // INT64_MIN, which an int64_t can hold but which NumPy reserves for NaT. The third reaches
  // 42.145224192 s through a negative nanosecond, a full second earlier still. The records at the
  // int32_t limits check that no sum of the fields wraps round into the valid range.
  for (const DateTime& t :
       {DateTime(2262, 4, 11, 23, 47, 16, 854775808), DateTime(1677, 9, 21, 0, 12, 43, 145224192),
        DateTime(1677, 9, 21, 0, 12, 43, -854775808), DateTime(INT32_MAX, 12, 31),
        DateTime(INT32_MIN, 1, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN),
        DateTime(INT32_MAX, INT32_MAX, INT32_MAX, 23, 59, 59, 999999999), DateTime(3000, 1, 1)}) {
    EXPECT_FALSE(tempyx::unix_nanoseconds(t, out)) << tempyx::to_string(t);
  }
  EXPECT_EQ(out, 7);
  const DateTime records[] = {DateTime(2000, 1, 1), DateTime(2001, 1, 1), DateTime(2300, 1, 1),
                              DateTime(1600, 1, 1)};
  int64_t written[4];
  // The result is the index of the first instant refused, here 2 for the year 2300; the year 1600
  // behind it is out of range too but is not the one named.
  EXPECT_EQ(tempyx::write_unix_nanoseconds(records, 4, written), 2u);
  // With only the two valid records the result is again 2, now equal to the count, which means
  // that all were written. A caller has to compare the result with the count to tell the two
  // apart.
  EXPECT_EQ(tempyx::write_unix_nanoseconds(records, 2, written), 2u);
  EXPECT_EQ(written[1], (10957 + 366) * DAY_NS);
}

TEST(UnixNanoseconds, RoundTripEveryNanosecondCountThroughTheCalendar) {
  // Random counts over the whole datetime64[ns] range, to fields by the
  // calendar and an instant, and back.
  std::mt19937_64 random(42);
  // The lower bound is -INT64_MAX because INT64_MIN is refused.
  std::uniform_int_distribution<int64_t> count(-INT64_MAX, INT64_MAX);
  for (int i = 0; i < 20000 / TEMPYX_TEST_SCALE; ++i) {
    const int64_t ns = count(random);
    // The day and the nanosecond of the day from the quotient and the
    // remainder: the floored day times a day may pass INT64_MIN.
    const int64_t remainder = ns % DAY_NS;
    // Integer division truncates towards zero, so a negative remainder means the day before. For
    // ns = -1 the quotient is 0 and the remainder -1, giving day -1 and nanosecond 86399999999999
    // of it.
    const int64_t days = ns / DAY_NS - (remainder < 0 ? 1 : 0);
    tempyx::CalendarFields f{};
    ASSERT_TRUE(
        tempyx::calendar_fields_of(days, remainder < 0 ? remainder + DAY_NS : remainder, f));
    const DateTime t(f.year, f.month, f.day, f.hour, f.minute, f.second, f.nanosecond);
    ASSERT_EQ(unix_ns(t), ns) << tempyx::to_string(t);
  }
}

// --- state vectors ------------------------------------------------------------

StateVector leo(double phase) {
  // In the x-y plane the velocity is at right angles to the position, as on a circle, while z
  // grows with the phase so that the third component is exercised too. At phase 0 the x velocity
  // is -7.5 * 0.0, which is -0.0.
  return {Vector3d(6778.137 * std::cos(phase), 6778.137 * std::sin(phase), 123.4 * phase),
          Vector3d(-7.5 * std::sin(phase), 7.5 * std::cos(phase), 0.05 * phase)};
}

TEST(StateVectors, TheRotationRateIsThatOfGmst1982) {
  EXPECT_DOUBLE_EQ(tempyx::EARTH_ROTATION_RATE, 7.292115855306587e-5);
  // GMST advances at that rate over 0.01 day, to the Julian dates'
  // resolution (about 4e-5 s).
  const double jd = 2460000.25;
  double step = tempyx::gmst_iau1982(jd + 0.01) - tempyx::gmst_iau1982(jd);
  // The angle may pass a full turn between the two dates, which makes the difference negative; one
  // turn added back restores the true advance of about 0.063 rad.
  if (step < 0) step += 2 * tempyx::PI;
  // 0.01 day is 864 s. A date error of 4e-5 s moves the angle by about 3e-9 rad and the quotient
  // by about 3.4e-12, which the bound of 1e-11 covers.
  EXPECT_NEAR(step / 864, tempyx::EARTH_ROTATION_RATE, 1e-11);
}

TEST(StateVectors, AStationFixedInTheItrfMovesEastwardWithTheEarthInTeme) {
  const DateTime t(2020, 5, 17, 6, 30);
  const StateVector station{Vector3d(4000.0, 3000.0, 3500.0), Vector3d::Zero()};
  const StateVector teme = t.itrf_to_teme(station);
  const Vector3d omega(0, 0, tempyx::EARTH_ROTATION_RATE);
  // A point at rest in the ITRF has only the velocity omega x r in TEME. The station is 5000 from
  // the z axis, so its speed is about 0.36, and 1e-15 is a few units in the last place of that.
  EXPECT_LT((teme.velocity - omega.cross(teme.position)).norm(), 1e-15);
  EXPECT_NEAR(teme.position.norm(), station.position.norm(), 1e-9);
  // With no pole offset and GMST 0 the frames coincide and only omega x r
  // remains.
  DateTime aligned = t;
  aligned.px = aligned.py = aligned.gmst = 0;
  const StateVector moving = leo(0.3);
  const StateVector itrf = aligned.teme_to_itrf(moving);
  // Exact equality can be asked for because leo(0.3) has no zero component: adding the products
  // with the matrices' zero entries changes no bit.
  EXPECT_TRUE(SameBits(itrf.position, moving.position));
  EXPECT_LT((itrf.velocity - (moving.velocity - omega.cross(moving.position))).norm(), 1e-15);
}

TEST(StateVectors, MatchTheMatrixFormulaAndRoundTrip) {
  for (const DateTime& t : {DateTime(2000, 1, 1, 12), DateTime(2020, 5, 17, 6, 30),
                            DateTime(1995, 7, 1, 23, 59, 59, 999999999), DateTime(2100, 3, 1)}) {
    for (double phase : {0.0, 1.0, 2.5, -2.0}) {
      const StateVector teme = leo(phase);
      const StateVector itrf = t.teme_to_itrf(teme);
      const Matrix3d r = t.teme_to_gtod(), w = t.gtod_to_itrf();
      const Vector3d omega(0, 0, tempyx::EARTH_ROTATION_RATE);
      // The Earth's rotation is taken off between the two matrices, in the frame whose z axis
      // omega lies along. Subtracting it after the polar motion w would use a slightly tilted
      // axis.
      const Vector3d r_pef = r * teme.position;
      // The expected value goes through Eigen's products, which may round differently, so these
      // checks use tolerances. Near 6778 adjacent doubles are about 9e-13 apart and near 7.5 about
      // 9e-16, so both bounds allow roughly eleven such steps.
      EXPECT_LT((itrf.position - w * r_pef).norm(), 1e-11);
      EXPECT_LT((itrf.velocity - w * (r * teme.velocity - omega.cross(r_pef))).norm(), 1e-14);
      const StateVector back = t.itrf_to_teme(itrf);
      EXPECT_LT((back.position - teme.position).norm(), 1e-11);
      EXPECT_LT((back.velocity - teme.velocity).norm(), 1e-14);
    }
  }
}

TEST(StateVectors, ManyInstantsInPlaceAreEachInstantsOwnBitForBit) {
  const std::vector<DateTime> records = varied_instants();
  const size_t n = records.size();
  std::vector<double> position(3 * n), velocity(3 * n);
  for (size_t i = 0; i < n; ++i) {
    const StateVector s = leo(0.01 * static_cast<double>(i));
    for (int k = 0; k < 3; ++k) {
      position[3 * i + k] = s.position(k);
      velocity[3 * i + k] = s.velocity(k);
    }
  }
  // Index 3 is the x position of instant 1, and index 7 below is the y velocity of instant 2, so
  // both bad values sit in the first group of four beside ordinary rows.
  position[3] = NaN;  // a NaN spreads within its own row only
  velocity[7] = -Inf;
  for (bool forward : {true, false}) {
    // The functions overwrite their buffers, so each direction works on fresh copies and the
    // originals remain as input for the one-instant form.
    std::vector<double> p = position, v = velocity;
    (forward ? tempyx::teme_to_itrf_in_place : tempyx::itrf_to_teme_in_place)(
        records.data(), n, p.data(), v.data(), nullptr);
    for (size_t i = 0; i < n; ++i) {
      const StateVector in{Eigen::Map<const Vector3d>(&position[3 * i]),
                           Eigen::Map<const Vector3d>(&velocity[3 * i])};
      const StateVector alone = forward ? records[i].teme_to_itrf(in) : records[i].itrf_to_teme(in);
      ASSERT_TRUE(SameBits(Eigen::Map<const Vector3d>(&p[3 * i]), alone.position)) << i;
      ASSERT_TRUE(SameBits(Eigen::Map<const Vector3d>(&v[3 * i]), alone.velocity)) << i;
    }
    // Instant 0 shares its group with the NaN row and must stay finite. The position of instant 2
    // must as well, although its velocity holds -Inf, because a position does not depend on the
    // velocity.
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(v[0]) && std::isfinite(p[6]));
  }
}

// --- the tables' spans ----------------------------------------------------------

bool operator==(const tempyx::CivilDate& a, const tempyx::CivilDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

TEST(TableSpans, TheBuiltInTablesSpansAsDates) {
  // These two values identify the compiled-in tables that the dates below belong to; with other
  // tables the expected dates would not apply, so the test is skipped.
  if (tempyx::eop_first_mjd() != 48743 || tempyx::leap_seconds_expiry_jd() != 2461584.5) {
    GTEST_SKIP() << "a build with tables from files";
  }
  const tempyx::TableSpans spans = tempyx::table_spans();
  // The comparison above is in the unnamed namespace, where GoogleTest's templates would not find
  // it for a tempyx type, so the dates are compared here and only the result is passed on.
  EXPECT_TRUE(spans.eop_first == (tempyx::CivilDate{1992, 5, 1}));
  EXPECT_TRUE(spans.eop_last == (tempyx::CivilDate{2023, 11, 30}));
  EXPECT_TRUE(spans.eop_last_observed == (tempyx::CivilDate{2023, 11, 30}));
  EXPECT_EQ(spans.eop_first_mjd, 48743);
  // MJD 60278 is the same day as the 2023-11-30 expected for eop_last, just as 48743 is
  // 1992-05-01, so the day numbers and the dates have to change together.
  EXPECT_EQ(spans.eop_last_mjd, 60278);
  EXPECT_TRUE(spans.last_leap_second == (tempyx::CivilDate{2017, 1, 1}));
  EXPECT_EQ(spans.tai_minus_utc, 37);
  EXPECT_TRUE(spans.leap_seconds_expiry == (tempyx::CivilDate{2027, 6, 28}));
}

}  // namespace
