// The angle-addition evaluation of the IAU 1980 nutation series against the
// term-by-term one, which stays as its reference.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/nutation.hpp"

namespace {

using tempyx::nutation_iau1980;
using tempyx::nutation_iau1980_direct;

// Largest difference, radians, over both angles.
double difference(double t) {
  const auto fast = nutation_iau1980(t);
  const auto direct = nutation_iau1980_direct(t);
  return std::fmax(std::fabs(fast[0] - direct[0]), std::fabs(fast[1] - direct[1]));
}

std::vector<double> random_centuries(double bound, int count, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(-bound, bound);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(uniform(engine));
  return values;
}

TEST(NutationFastSeries, MultipliersLieWithinTheAngleAdditionRange) {
  // The fast form builds exp(i k x) for |k| <= 4 from each argument's sine
  // and cosine; a row outside that range would silently fall back to the
  // term-by-term form.
  const double* columns[] = {tempyx::vPL, tempyx::vPLPRIME, tempyx::vPF, tempyx::vPD,
                             tempyx::vPOMEGA};
  for (const double* column : columns) {
    for (int i = 0; i < tempyx::NUTATION_ROWS; ++i) {
      EXPECT_LE(std::fabs(column[i]), 4.0) << "row " << i + 1;
      EXPECT_EQ(column[i], std::trunc(column[i])) << "row " << i + 1;
    }
  }
}

TEST(NutationFastSeries, MatchesDirectSeriesWithinOneCenturyToE15) {
  std::vector<double> ts = random_centuries(1.0, 20000, 1980);
  for (double t : {0.0, 1.0, -1.0, 0.5, -0.5, 2.0338683e-08, 1e-300, -0.0}) ts.push_back(t);
  for (double t : ts) EXPECT_LE(difference(t), 1e-15) << "T = " << t;
}

TEST(NutationFastSeries, MatchesDirectSeriesWithinTenCenturiesToE14) {
  // At |T| = 10 the arguments reach about 1e5 rad unreduced.
  std::vector<double> ts = random_centuries(10.0, 20000, 106);
  for (double t : {10.0, -10.0, 9.999999, -9.999999, 5.0, -5.0}) ts.push_back(t);
  for (double t : ts) EXPECT_LE(difference(t), 1e-14) << "T = " << t;
}

TEST(NutationFastSeries, J2000ValuesInArcseconds) {
  const auto n = nutation_iau1980(0.0);
  EXPECT_NEAR(n[0] * 206264.80624709636, -13.923372, 5e-7);
  EXPECT_NEAR(n[1] * 206264.80624709636, -5.773811, 5e-7);
}

TEST(NutationFastSeries, NotANumberPropagates) {
  const auto n = nutation_iau1980(std::nan(""));
  EXPECT_TRUE(std::isnan(n[0]));
  EXPECT_TRUE(std::isnan(n[1]));
}

}  // namespace
