// Instants set up several at a time (one per vector lane) against the same
// instants set up one by one: every field bit for bit, on the form chosen for
// this CPU and on the portable one (instantiated here on the portable sines
// and cosines), over a million instants from 1700 to 2400, both ends of the
// Earth-orientation table and the leap second at the end of 2016.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bit_identity.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/frame_chain.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"
#include "tempyx/time/datetime.hpp"
#include "tempyx/time/julian_date.hpp"
#include "tempyx/time/sequences.hpp"

namespace {

using tempyx::DateTime;
using tempyx::DateTimeArray;
using tempyx::platform::LANES;
using tempyx::platform::Lanes4;
using tempyx::platform::PortableSines;
using tempyx::testing::differing_fields;
using tempyx::testing::same_value;

uint64_t bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A little over a million UTC Julian dates (a tenth under emulation, see
// TEMPYX_TEST_SCALE): 1700 to 2400 evenly, one-second
// steps across both ends of the Earth-orientation table and the leap second
// of 2016-12-31, and random dates; the windows
// have lengths that are no multiple of the batch width, so that their
// instants fall in every lane.
std::vector<double> julian_dates() {
  std::vector<double> jds;
  const double jd_1700 = 2341972.5;
  const double jd_2400 = 2597640.5;
  const int even = 1000000 / TEMPYX_TEST_SCALE;
  const double step = (jd_2400 - jd_1700) / (even - 1);
  for (int i = 0; i < even; ++i) jds.push_back(i * step + jd_1700);
  for (double centre :
       {tempyx::eop_first_mjd() + 2400000.5, tempyx::eop_last_mjd() + 2400000.5, 2457754.5}) {
    for (int s = -2503; s <= 2503; ++s) jds.push_back(centre + s / 86400.0);
  }
  std::mt19937_64 engine(2017);
  std::uniform_real_distribution<double> uniform(jd_1700, jd_2400);
  for (int i = 0; i < 20001; ++i) jds.push_back(uniform(engine));
  return jds;
}

DateTime fields_only(double jd) {
  const tempyx::CalendarFields f = tempyx::calendar_fields_of_julian_date(jd);
  return DateTime(DateTime::FieldsOnly{}, f.year, f.month, f.day, f.hour, f.minute, f.second,
                  f.nanosecond);
}

// The last labels of the day before each row of the leap-second table, whose
// Julian dates round up to the row's 0h (and the same labels named from the
// next day by a negative second), in groups that fill every lane.
std::vector<DateTime> last_labels_of_leap_days() {
  std::vector<DateTime> out;
  for (int r = 0; r < tempyx::LEAP_ROWS; ++r) {
    const tempyx::CalendarFields day =
        tempyx::calendar_fields_of_julian_date(tempyx::vLEAP_JDS[r] - 1);
    const tempyx::CalendarFields next =
        tempyx::calendar_fields_of_julian_date(tempyx::vLEAP_JDS[r]);
    for (int32_t ns : {999979000, 999985000, 999990000, 999995000, 999999999}) {
      out.emplace_back(DateTime::FieldsOnly{}, day.year, day.month, day.day, 23, 59, 59, ns);
      out.emplace_back(DateTime::FieldsOnly{}, next.year, next.month, next.day, 0, 0, -1, ns);
    }
  }
  return out;
}

// set_up_instants as chosen for this CPU, or on the portable sines.
using SetUp = void (*)(DateTime*, size_t);
const SetUp CHOSEN = tempyx::set_up_instants;
const SetUp PORTABLE = tempyx::detail::set_up_instants_with<PortableSines>;

void expect_batch_equals_one_by_one(SetUp set_up) {
  const std::vector<double> jds = julian_dates();
  ASSERT_GE(jds.size(), 1000000u / TEMPYX_TEST_SCALE);
  std::vector<DateTime> records;
  records.reserve(jds.size());
  for (double jd : jds) records.push_back(fields_only(jd));
  const std::vector<DateTime> labels = last_labels_of_leap_days();
  records.insert(records.end(), labels.begin(), labels.end());
  std::vector<DateTime> batch = records;
  set_up(batch.data(), batch.size());
  int failures = 0;
  for (size_t i = 0; i < records.size() && failures < 10; ++i) {
    DateTime alone = records[i];
    set_up(&alone, 1);
    const std::string diff = differing_fields(batch[i], alone);
    if (!diff.empty()) {
      ADD_FAILURE() << "instant " << i << " differs in " << diff;
      ++failures;
    }
  }
}

TEST(BatchSetup, EqualsOneByOneOnTheFormChosenForThisCpu) {
  expect_batch_equals_one_by_one(CHOSEN);
}

TEST(BatchSetup, EqualsOneByOneOnThePortableForm) { expect_batch_equals_one_by_one(PORTABLE); }

TEST(BatchSetup, OneByOneOnTheChosenFormIsTheConstructor) {
  for (double jd : {2341972.5, 2449107.5, 2457754.4999, 2460278.75, 2597640.5}) {
    DateTime alone = fields_only(jd);
    CHOSEN(&alone, 1);
    EXPECT_EQ(differing_fields(alone, tempyx::jd_to_datetime(jd)), "") << "JD " << jd;
  }
}

TEST(BatchSetup, NutationLanesEqualTheOneInstantSeries) {
  // Lanes that run the special-case paths of the sine and cosine (huge and
  // negative T, zero, NaN) next to ordinary ones.
  const double ts[] = {0.0,    -0.0,         0.2,  -3.0, 10.0, -10.0,
                       1e-300, std::nan(""), 0.17, 1e6,  -2.5, 3.0};
  for (size_t start = 0; start + LANES <= std::size(ts); ++start) {
    double t[LANES];
    double t3[LANES];
    Lanes4 t_lanes;
    Lanes4 t3_lanes;
    for (int j = 0; j < LANES; ++j) {
      t[j] = ts[start + j];
      t3[j] = std::pow(t[j], 3);
      t_lanes[j] = t[j];
      t3_lanes[j] = t3[j];
    }
    tempyx::NutationTerms fast[LANES];
    tempyx::nutation_iau1980_terms_batch(t, t3, fast);
    tempyx::NutationTermsOf<Lanes4> portable;
    tempyx::nutation_terms_of<Lanes4, PortableSines>(t_lanes, t3_lanes, portable);
    for (int j = 0; j < LANES; ++j) {
      const tempyx::NutationTerms one = tempyx::nutation_iau1980_terms(t[j], t3[j]);
      tempyx::NutationTerms one_portable;
      tempyx::nutation_terms_of<double, PortableSines>(t[j], t3[j], one_portable);
      const auto n = tempyx::nutation_iau1980(t[j]);
      SCOPED_TRACE(::testing::Message() << "T = " << t[j]);
      EXPECT_PRED2(same_value, fast[j].delta_psi, one.delta_psi);
      EXPECT_PRED2(same_value, fast[j].delta_epsilon, one.delta_epsilon);
      EXPECT_PRED2(same_value, fast[j].sin_omega, one.sin_omega);
      EXPECT_PRED2(same_value, fast[j].omega, tempyx::moon_node_longitude(t[j]));
      EXPECT_PRED2(same_value, one.delta_psi, n[0]);
      EXPECT_PRED2(same_value, one.delta_epsilon, n[1]);
      EXPECT_PRED2(same_value, one.sin_omega, tempyx::platform::sin_of(one.omega));
      EXPECT_PRED2(same_value, portable.delta_psi[j], one_portable.delta_psi);
      EXPECT_PRED2(same_value, portable.delta_epsilon[j], one_portable.delta_epsilon);
      EXPECT_PRED2(same_value, portable.sin_omega[j], one_portable.sin_omega);
      double s;
      double c;
      const double omega = tempyx::moon_node_longitude(t[j]);
      tempyx::platform::sin_cos_portable(&omega, &s, &c, 1);
      EXPECT_PRED2(same_value, one_portable.sin_omega, s);
    }
  }
}

// A lane's sine and cosine must not depend on the other lanes, in any lane,
// and the form chosen for this CPU stays within a few ulp of the portable
// one.
TEST(BatchSetup, PortableSineLanesDependOnTheirOwnAngleOnly) {
  std::mt19937_64 engine(1994);
  std::uniform_real_distribution<double> angle(-800.0, 800.0);
  std::uniform_int_distribution<int> kind(0, 4);
  std::uniform_int_distribution<int> exponent(-40, -4);
  // Large angles, angles near the mean obliquity and small ones (the series'
  // side of its bound, 2^-4) mixed across the lanes.
  const auto draw = [&] {
    switch (kind(engine)) {
      case 0:
        return 0.40909280422232897 + angle(engine) * 1e-6;
      case 1:
        return std::ldexp(angle(engine) / 800, exponent(engine));
      default:
        return angle(engine);
    }
  };
  for (int k = 0; k < 20000; ++k) {
    Lanes4 x[2];
    for (Lanes4& a : x) {
      for (int j = 0; j < LANES; ++j) a[j] = draw();
    }
    Lanes4 s[2];
    Lanes4 c[2];
    PortableSines::sin_cos<0>(x, s, c);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < LANES; ++j) {
        const double alone[1] = {x[i][j]};
        double sin_alone[1];
        double cos_alone[1];
        PortableSines::sin_cos<0>(alone, sin_alone, cos_alone);
        ASSERT_EQ(bits(s[i][j]), bits(sin_alone[0])) << x[i][j];
        ASSERT_EQ(bits(c[i][j]), bits(cos_alone[0])) << x[i][j];
        ASSERT_NEAR(tempyx::platform::sin_of(x[i][j]), s[i][j], 4e-16 * 800) << x[i][j];
        ASSERT_NEAR(tempyx::platform::cos_of(x[i][j]), c[i][j], 4e-16 * 800) << x[i][j];
      }
    }
  }
}

// Small angles take a series on CPUs with AVX2: within an ulp of the C
// library's sine and cosine (correctly rounded in practice), zeros and their
// signs kept, and no step in value at the series' bound, 2^-4.
TEST(BatchSetup, SmallAnglesStayWithinAnUlpOfTheCLibrary) {
  const double bound = 0x1p-4;
  std::vector<double> angles = {0.0,
                                5e-324,
                                1e-300,
                                0x1p-27,
                                1e-6,
                                4.8e-6,
                                1.1e-4,
                                0.04,
                                bound,
                                std::nextafter(bound, 0.0),
                                std::nextafter(bound, 1.0)};
  std::mt19937_64 engine(1980);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int k = 0; k < 200000; ++k) angles.push_back(std::ldexp(unit(engine), -4 - k % 30));
  const auto ulp = [](double v) { return std::nextafter(std::fabs(v), INFINITY) - std::fabs(v); };
  for (double a : angles) {
    for (double x : {a, -a}) {
      ASSERT_LE(std::fabs(tempyx::platform::sin_of(x) - std::sin(x)), ulp(std::sin(x))) << x;
      ASSERT_LE(std::fabs(tempyx::platform::cos_of(x) - std::cos(x)), ulp(std::cos(x))) << x;
      if (std::fabs(x) < 0x1p-30) {
        EXPECT_EQ(bits(tempyx::platform::sin_of(x)), bits(x)) << x;
        EXPECT_EQ(tempyx::platform::cos_of(x), 1.0) << x;
      }
    }
  }
}

TEST(BatchSetup, SequencesEqualJdToDatetimeForEachInstant) {
  const DateTime start(1700, 1, 1);
  const DateTime end(2400, 1, 1, 3);
  const int32_t n = 100003;
  const DateTimeArray sequence = tempyx::datetime_linspace(start, end, n);
  ASSERT_EQ(sequence.size(), n);
  const double step = (end.jd_utc - start.jd_utc) / (n - 1);
  for (int32_t i = 0; i < n; i += (i % 97 == 0 ? 1 : 13)) {
    const std::string diff =
        differing_fields(sequence.datetimes[i], tempyx::jd_to_datetime(i * step + start.jd_utc));
    ASSERT_EQ(diff, "") << "instant " << i;
  }
  const DateTimeArray hourly =
      tempyx::datetime_arange(DateTime(2016, 12, 31), DateTime(2017, 1, 2), tempyx::seconds(7));
  for (int32_t i = 0; i < hourly.size(); ++i) {
    const std::string diff =
        differing_fields(hourly.datetimes[i],
                         tempyx::jd_to_datetime(i * (7 / 86400.0) + hourly.datetimes[0].jd_utc));
    ASSERT_EQ(diff, "") << "instant " << i;
  }
}

// DateTimeArray's matrix accessors take the batch chain where there is one
// (ITRF -> J2000 four at a time): every matrix of every accessor is the
// instant's own method's, bit for bit (NaN as NaN), also for instants whose
// fields make the four-lane chain fall back on the one-instant form.
TEST(BatchSetup, ArrayMatrixAccessorsEqualEachInstantsMethods) {
  DateTimeArray array =
      tempyx::datetime_linspace(DateTime(1750, 1, 1), DateTime(2300, 1, 1, 5), 1001);
  for (size_t i : {3u, 500u, 998u}) array.datetimes[i].px = std::nan("");
  array.datetimes[501].gmst = 0.0;
  array.datetimes[502].centuries_tt = 1e300;
  using Method = Eigen::Matrix3d (DateTime::*)() const;
  using Accessor = std::vector<Eigen::Matrix3d> (DateTimeArray::*)() const;
  const std::pair<Method, Accessor> methods[] = {
      {&DateTime::itrf_to_j2000, &DateTimeArray::itrf_to_j2000},
      {&DateTime::gtod_to_itrf, &DateTimeArray::gtod_to_itrf},
      {&DateTime::teme_to_gtod, &DateTimeArray::teme_to_gtod},
      {&DateTime::tod_to_teme, &DateTimeArray::tod_to_teme},
      {&DateTime::mod_to_tod, &DateTimeArray::mod_to_tod},
      {&DateTime::j2000_to_mod, &DateTimeArray::j2000_to_mod}};
  for (size_t k = 0; k < std::size(methods); ++k) {
    const std::vector<Eigen::Matrix3d> matrices = (array.*methods[k].second)();
    ASSERT_EQ(matrices.size(), array.datetimes.size());
    for (size_t i = 0; i < matrices.size(); ++i) {
      const Eigen::Matrix3d alone = (array.datetimes[i].*methods[k].first)();
      for (int e = 0; e < 9; ++e) {
        ASSERT_PRED2(same_value, matrices[i](e), alone(e)) << "method " << k << ", instant " << i;
      }
    }
  }
}

// The frame chain on the portable sines and cosines, four instants in the
// lanes against each alone: the same written-out matrices and the same
// lanes left to the product of the five methods (a zero or NaN entry).
TEST(BatchSetup, PortableChainLanesEqualTheOneInstantChain) {
  const DateTimeArray array =
      tempyx::datetime_linspace(DateTime(1750, 1, 1), DateTime(2300, 1, 1, 5), 4003);
  for (size_t i = 0; i + LANES <= array.datetimes.size(); i += LANES) {
    Lanes4 in[7];
    for (int j = 0; j < LANES; ++j) {
      DateTime t = array.datetimes[i + j];
      if ((i / LANES) % 97 == 5 && j == 2) t.px = std::nan("");
      if ((i / LANES) % 89 == 7 && j == 1) t.gmst = 0.0;
      const double fields[7] = {
          t.px, t.py, t.gmst, t.delta_psi, t.delta_epsilon, t.mean_obliquity, t.centuries_tt};
      for (int k = 0; k < 7; ++k) in[k][j] = fields[k];
    }
    tempyx::frame_chain::Rows<Lanes4> rows;
    const unsigned generic = tempyx::j2000_to_itrf_of<Lanes4, PortableSines>(
        in[0], in[1], in[2], in[3], in[4], in[5], in[6], rows);
    for (int j = 0; j < LANES; ++j) {
      tempyx::frame_chain::Rows<double> alone;
      const unsigned generic_alone = tempyx::j2000_to_itrf_of<double, PortableSines>(
          in[0][j], in[1][j], in[2][j], in[3][j], in[4][j], in[5][j], in[6][j], alone);
      ASSERT_EQ((generic >> j) & 1u, generic_alone) << "instant " << i + j;
      for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
          ASSERT_PRED2(same_value, rows.m[r][k][j], alone.m[r][k]) << "instant " << i + j;
        }
      }
    }
  }
}

}  // namespace

namespace {

// itrf_to_j2000 shares the mean obliquity's cosine and sine between two of
// its factors; its bits stay those of the product of the five methods (by
// product_3x3, the library's own product: Eigen's may fuse on other CPUs).
TEST(SharedTerms, ItrfToJ2000IsTheProductOfTheFiveMethodsBitForBit) {
  std::mt19937_64 engine(1980);
  std::uniform_real_distribution<double> uniform(2341972.5, 2597640.5);
  for (int i = 0; i < 20000; ++i) {
    const DateTime t = tempyx::jd_to_datetime(uniform(engine));
    const Eigen::Matrix3d chain = tempyx::testing::product_of_the_five_methods(t);
    const Eigen::Matrix3d m = t.itrf_to_j2000();
    ASSERT_EQ(std::memcmp(chain.data(), m.data(), sizeof(double) * 9), 0) << "JD " << t.jd_utc;
  }
}

}  // namespace
