// Built-in tables: the leap-second table, the daily Earth-orientation table
// and the IAU 1980 nutation coefficients, and the look-ups over them.

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/eop.hpp"
#include "tempyx/data/leap_seconds.hpp"
#include "tempyx/data/nutation_table.hpp"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(Constants, HaveTheirDefiningValues) {
  EXPECT_EQ(tempyx::TT_MINUS_TAI, 32.184);
  EXPECT_DOUBLE_EQ(tempyx::RAD_TO_ARCSECOND, 648000 / tempyx::PI);
  EXPECT_EQ(tempyx::PI, std::acos(-1.0));
}

// --- leap seconds ----------------------------------------------------------------

TEST(LeapSeconds, TableRisesBySecondAtStrictlyLaterMidnights) {
  ASSERT_EQ(tempyx::LEAP_JDS.size(), tempyx::LEAP_ROWS);
  ASSERT_EQ(tempyx::TAI_MINUS_UTC.size(), tempyx::LEAP_ROWS);
  EXPECT_EQ(tempyx::LEAP_JDS[0], 2441317.5);  // 1972-01-01
  EXPECT_EQ(tempyx::TAI_MINUS_UTC[0], 10.0);
  EXPECT_EQ(tempyx::LEAP_JDS[tempyx::LEAP_ROWS - 1], 2457754.5);  // 2017-01-01
  EXPECT_EQ(tempyx::TAI_MINUS_UTC[tempyx::LEAP_ROWS - 1], 37.0);
  for (int i = 0; i < tempyx::LEAP_ROWS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tempyx::LEAP_JDS[i], tempyx::vLEAP_JDS[i]);
    EXPECT_EQ(tempyx::TAI_MINUS_UTC[i], tempyx::vTAI_MINUS_UTC[i]);
    EXPECT_EQ(tempyx::LEAP_JDS[i] - std::floor(tempyx::LEAP_JDS[i]), 0.5);  // 0h UTC
    if (i > 0) {
      EXPECT_GT(tempyx::LEAP_JDS[i], tempyx::LEAP_JDS[i - 1]);
      EXPECT_EQ(tempyx::TAI_MINUS_UTC[i] - tempyx::TAI_MINUS_UTC[i - 1], 1.0);
    }
  }
}

TEST(LeapSeconds, OffsetAppliesFromMidnightOfItsDateAndHoldsBeyondBothEnds) {
  struct Case {
    double jd_utc;
    double tai_minus_utc;
  };
  const Case cases[] = {
      {-kInf, 10},     {0.0, 10},
      {2441317.0, 10},  // 1971-12-31 12h, before the table
      {2441317.5, 10}, {2441499.5 - 1e-6, 10},
      {2441499.5, 11}, {2451179.5 - 1e-6, 31},
      {2451179.5, 32},  // 1999-01-01
      {2451545.0, 32}, {2457754.5 - 1e-6, 36},
      {2457754.5, 37},  // 2017-01-01
      {2500000.0, 37}, {kInf, 37},
      {kNaN, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.jd_utc);
    EXPECT_EQ(tempyx::tai_minus_utc_at(c.jd_utc), c.tai_minus_utc);
  }
}

// What a native caller can ask of the compiled-in tables.  Taken again during
// static initialisation, before main: the answers must not depend on any
// table built at load.
const double kEopSpanAtLoad[] = {tempyx::eop_first_mjd(), tempyx::eop_last_mjd(),
                                 tempyx::eop_last_observed_mjd()};
const tempyx::LeapSecondRow kLastLeapAtLoad = tempyx::leap_seconds_last_row();
const double kLeapExpiryAtLoad = tempyx::leap_seconds_expiry_jd();

TEST(CompiledTables, ReportTheBuiltInSpansAlsoBeforeMain) {
  EXPECT_EQ(tempyx::eop_first_mjd(), 48743.0);  // 1992-05-01
  EXPECT_EQ(tempyx::eop_last_mjd(), 60278.0);   // 2023-11-30
  // Every built-in row is an observed (IERS) value.
  EXPECT_EQ(tempyx::eop_last_observed_mjd(), 60278.0);
  EXPECT_EQ(tempyx::eop_first_mjd(), tempyx::vEOPMJD[0]);
  EXPECT_EQ(tempyx::eop_last_mjd(), tempyx::vEOPMJD[tempyx::EOP_ROWS - 1]);

  const tempyx::LeapSecondRow last = tempyx::leap_seconds_last_row();
  EXPECT_EQ(last.jd_utc, 2457754.5);  // 2017-01-01
  EXPECT_EQ(last.tai_minus_utc, 37.0);
  // The source file's expiry: 0h UTC of a day after the last leap second.
  const double expiry = tempyx::leap_seconds_expiry_jd();
  EXPECT_GT(expiry, last.jd_utc);
  EXPECT_EQ(expiry - std::floor(expiry), 0.5);

  EXPECT_EQ(kEopSpanAtLoad[0], 48743.0);
  EXPECT_EQ(kEopSpanAtLoad[1], 60278.0);
  EXPECT_EQ(kEopSpanAtLoad[2], 60278.0);
  EXPECT_EQ(kLastLeapAtLoad.jd_utc, last.jd_utc);
  EXPECT_EQ(kLastLeapAtLoad.tai_minus_utc, last.tai_minus_utc);
  EXPECT_EQ(kLeapExpiryAtLoad, expiry);
}

// --- Earth orientation -------------------------------------------------------------

TEST(EarthOrientation, RowsAreConsecutiveDaysWithPlausibleValues) {
  ASSERT_EQ(tempyx::EOP_ROWS, 11536);
  for (int k = 0; k < tempyx::EOP_ROWS; ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(tempyx::vEOPMJD[k], 48743.0 + k);
    ASSERT_GE(tempyx::vEOPx[k], -0.22528);
    ASSERT_LE(tempyx::vEOPx[k], 0.30978);
    ASSERT_GE(tempyx::vEOPy[k], 0.08227);
    ASSERT_LE(tempyx::vEOPy[k], 0.59673);
    ASSERT_GE(tempyx::vUTC_MINUS_UT1[k], -0.676032);
    ASSERT_LE(tempyx::vUTC_MINUS_UT1[k], 0.782811);
  }
}

TEST(EarthOrientation, Ut1MinusUtcJumpsByOneSecondExactlyAtTheLeapSeconds) {
  // Leap seconds inside the table (1992-07-01 to 2017-01-01), as MJDs.
  std::vector<double> leap_mjds;
  for (int i = 0; i < tempyx::LEAP_ROWS; ++i) {
    const double mjd = tempyx::LEAP_JDS[i] - tempyx::MJD_OFFSET;
    if (mjd > tempyx::eop_first_mjd() && mjd <= tempyx::eop_last_mjd()) leap_mjds.push_back(mjd);
  }
  ASSERT_EQ(leap_mjds.size(), 11u);

  std::vector<double> jump_mjds;
  for (int k = 1; k < tempyx::EOP_ROWS; ++k) {
    const double step = tempyx::vUTC_MINUS_UT1[k] - tempyx::vUTC_MINUS_UT1[k - 1];
    if (std::abs(step) > 0.5) {
      EXPECT_NEAR(step, 1.0, 0.01) << "at MJD " << tempyx::vEOPMJD[k];
      jump_mjds.push_back(tempyx::vEOPMJD[k]);
    } else {
      // A day's change of UT1 - UTC stays within a few milliseconds.
      EXPECT_LT(std::abs(step), 0.01) << "at MJD " << tempyx::vEOPMJD[k];
    }
  }
  EXPECT_EQ(jump_mjds, leap_mjds);
}

TEST(EarthOrientation, TellingRowsHoldTheirBulletinValues) {
  struct Row {
    int index;  // 0-based
    double mjd, x, y, ut1_minus_utc;
  };
  const Row rows[] = {
      {0, 48743, -0.13307, 0.23007, -0.438771},  {2801, 51544, 0.0433, 0.37787, 0.355478},
      {2802, 51545, 0.04354, 0.37764, 0.354601}, {9010, 57753, 0.0814, 0.26309, -0.40776},
      {9011, 57754, 0.0805, 0.26315, 0.591282},  {11535, 60278, 0.22899, 0.22597, 0.010983},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mjd);
    EXPECT_EQ(tempyx::vEOPMJD[r.index], r.mjd);
    EXPECT_EQ(tempyx::vEOPx[r.index], r.x);
    EXPECT_EQ(tempyx::vEOPy[r.index], r.y);
    EXPECT_EQ(tempyx::vUTC_MINUS_UT1[r.index], r.ut1_minus_utc);
  }
}

TEST(EarthOrientation, InterpolatesWithinTheTableAndClampsToItsEnds) {
  struct Case {
    double mjd_utc;
    double px, py, ut1_minus_utc;
  };
  const double first[] = {-0.13307, 0.23007, -0.438771};
  const double last[] = {0.22899, 0.22597, 0.010983};
  const Case cases[] = {
      {51544.5, 0.04342, 0.377755, 0.3550395},  // J2000, halfway between two rows
      {51544.0, 0.0433, 0.37787, 0.355478},     // on a row: that row alone
      {57753.5, 0.08095, 0.26312, -0.408239},   // leap day: towards the next row - 1 s
      {57754.0, 0.0805, 0.26315, 0.591282},     // the row after the leap second keeps its value
      {48743.0, first[0], first[1], first[2]}, {48742.999, first[0], first[1], first[2]},
      {0.0, first[0], first[1], first[2]},     {-kInf, first[0], first[1], first[2]},
      {kNaN, first[0], first[1], first[2]},    {60278.0, last[0], last[1], last[2]},
      {60278.25, last[0], last[1], last[2]},   {1e9, last[0], last[1], last[2]},
      {kInf, last[0], last[1], last[2]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.mjd_utc);
    const tempyx::EopValues v = tempyx::eop_at(c.mjd_utc);
    EXPECT_NEAR(v.px, c.px, 1e-12);
    EXPECT_NEAR(v.py, c.py, 1e-12);
    EXPECT_NEAR(v.ut1_minus_utc, c.ut1_minus_utc, 1e-12);
  }
  // Just below the last row the next row up is that last row.
  const tempyx::EopValues near_end = tempyx::eop_at(60277.999999);
  EXPECT_NEAR(near_end.ut1_minus_utc, last[2], 1e-6);
}

TEST(LeapSeconds, StepIsTheChangeOfTheOffsetAtARowsMidnight) {
  for (int i = 1; i < tempyx::LEAP_ROWS; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tempyx::tai_minus_utc_step_at(tempyx::vLEAP_JDS[i]), 1.0);
    EXPECT_EQ(tempyx::tai_minus_utc_step_at(tempyx::vLEAP_JDS[i] - 1), 0.0);
    EXPECT_EQ(tempyx::tai_minus_utc_step_at(tempyx::vLEAP_JDS[i] + 1), 0.0);
    // The day before takes the offset before the step, all day, and the
    // built-in table has no negative leap second to move a label out of.
    const tempyx::LeapOffset day_before = tempyx::leap_offset_on_day(tempyx::vLEAP_JDS[i] - 1);
    EXPECT_EQ(day_before.tai_minus_utc, tempyx::vTAI_MINUS_UTC[i - 1]);
    EXPECT_EQ(day_before.missing_seconds, 0.0);
  }
  EXPECT_EQ(tempyx::tai_minus_utc_step_at(tempyx::vLEAP_JDS[0]), 0.0);  // the first row
  EXPECT_EQ(tempyx::tai_minus_utc_step_at(kNaN), 0.0);
}

// On a day whose next row follows a leap second UT1 - UTC runs towards that
// row less the step; every other day is plain linear, bit for bit.
TEST(EarthOrientation, Ut1RunsOnThroughEveryLeapSecondAndIsPlainLinearOnOtherDays) {
  const double* u = tempyx::vUTC_MINUS_UT1;
  const double fractions[] = {0.0, 0.25, 0.5, 86399.0 / 86400};
  int leap_days = 0;
  for (int k = 0; k + 1 < tempyx::EOP_ROWS; ++k) {
    const double step = tempyx::tai_minus_utc_step_at(tempyx::vEOPMJD[k + 1] + tempyx::MJD_OFFSET);
    leap_days += step != 0;
    for (double fraction : fractions) {
      const double mjd = tempyx::vEOPMJD[k] + fraction;
      const double f = mjd - tempyx::vEOPMJD[k];  // as rounded into the date
      SCOPED_TRACE(testing::Message() << "MJD " << tempyx::vEOPMJD[k] << " + " << f);
      const double expected =
          step == 0 ? (1 - f) * u[k] + f * u[k + 1] : (1 - f) * u[k] + f * (u[k + 1] - step);
      ASSERT_EQ(tempyx::eop_at(mjd).ut1_minus_utc, expected);
    }
    if (step != 0) {
      // The step shows in the rows, so UT1 itself moves by milliseconds a day.
      EXPECT_NEAR(u[k + 1] - step - u[k], 0, 0.005);
    }
  }
  EXPECT_EQ(leap_days, 11);  // 1992-06-30 to 2016-12-31
}

// --- nutation coefficients -----------------------------------------------------------

TEST(NutationTable, HoldsTheIau1980SeriesByDecreasingLongitudeAmplitude) {
  const tempyx::TableColumn* columns[] = {&tempyx::PL, &tempyx::PLPRIME, &tempyx::PF,
                                          &tempyx::PD, &tempyx::POMEGA,  &tempyx::P6,
                                          &tempyx::P7, &tempyx::P8,      &tempyx::P9};
  const double* sources[] = {tempyx::vPL, tempyx::vPLPRIME, tempyx::vPF,
                             tempyx::vPD, tempyx::vPOMEGA,  tempyx::vP6,
                             tempyx::vP7, tempyx::vP8,      tempyx::vP9};
  for (int c = 0; c < 9; ++c) {
    SCOPED_TRACE(testing::Message() << "column " << c);
    ASSERT_EQ(columns[c]->size(), tempyx::NUTATION_ROWS);
    for (int i = 0; i < tempyx::NUTATION_ROWS; ++i) {
      EXPECT_EQ((*columns[c])[i], sources[c][i]) << "row " << i + 1;
      EXPECT_EQ((*columns[c])[i], std::round((*columns[c])[i])) << "row " << i + 1;
    }
  }

  // Row 1: the 18.6-year term in Omega; row 2: the semi-annual term.
  const double row1[] = {0, 0, 0, 0, 1, -171996, -174, 92025, 8};
  const double row2[] = {0, 0, 2, -2, 2, -13187, -1, 5736, -3};
  const double row106[] = {0, 1, 0, 1, 0, 1, 0, 0, 0};
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ((*columns[c])[0], row1[c]) << "column " << c;
    EXPECT_EQ((*columns[c])[1], row2[c]) << "column " << c;
    EXPECT_EQ((*columns[c])[105], row106[c]) << "column " << c;
  }

  for (int i = 0; i < tempyx::NUTATION_ROWS; ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i + 1);
    if (i > 0) EXPECT_LE(std::abs(tempyx::P6[i]), std::abs(tempyx::P6[i - 1]));
    // Time-dependent amplitudes only in rows 1, 2, 5 and 7.
    if (i != 0 && i != 1 && i != 4 && i != 6) {
      EXPECT_EQ(tempyx::P7[i], 0.0);
      EXPECT_EQ(tempyx::P9[i], 0.0);
    }
    EXPECT_TRUE(tempyx::PL[i] >= -2 && tempyx::PL[i] <= 3);
    EXPECT_TRUE(tempyx::PLPRIME[i] >= -2 && tempyx::PLPRIME[i] <= 2);
    EXPECT_TRUE(tempyx::PF[i] >= -2 && tempyx::PF[i] <= 4);
    EXPECT_TRUE(tempyx::PD[i] >= -4 && tempyx::PD[i] <= 4);
    EXPECT_TRUE(tempyx::POMEGA[i] >= 0 && tempyx::POMEGA[i] <= 2);
  }
  EXPECT_EQ(tempyx::P7[4], -3.0);
  EXPECT_EQ(tempyx::P7[6], 1.0);
}

}  // namespace
