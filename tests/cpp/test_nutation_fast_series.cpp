// The angle-addition evaluation of the IAU 1980 nutation series against the
// term-by-term one, which stays as its reference.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/platform/math.hpp"

namespace {

using tempyx::nutation_iau1980;
using tempyx::nutation_iau1980_direct;

// The series on the portable sines and cosines, the form of CPUs without
// AVX2, whatever this CPU has.
std::array<double, 2> nutation_portable(double t) {
  tempyx::NutationTerms n;
  tempyx::nutation_terms_of<double, tempyx::platform::PortableSines>(t, tempyx::cube_as_pow(t), n);
  return {n.delta_psi, n.delta_epsilon};
}

// Largest difference, radians, over both angles, between the direct form and
// the fast one (as dispatched for this CPU, and in its portable form).
double difference(double t) {
  const auto direct = nutation_iau1980_direct(t);
  double largest = 0;
  for (const auto& fast : {nutation_iau1980(t), nutation_portable(t)}) {
    largest = std::fmax(largest,
                        std::fmax(std::fabs(fast[0] - direct[0]), std::fabs(fast[1] - direct[1])));
  }
  return largest;
}

std::vector<double> random_centuries(double bound, int count, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::uniform_real_distribution<double> uniform(-bound, bound);
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(uniform(engine));
  return values;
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
  for (const auto& n : {nutation_iau1980(std::nan("")), nutation_portable(std::nan(""))}) {
    EXPECT_TRUE(std::isnan(n[0]));
    EXPECT_TRUE(std::isnan(n[1]));
  }
}

}  // namespace
