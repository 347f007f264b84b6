// The day remainder behind GMST equals the library fmod bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "tempyx/frames/earth_rotation.hpp"

namespace {

using tempyx::detail::seconds_within_day;

// Two NaNs pass whatever their payload or sign. Everything else is compared as bytes, because ==
// would accept 0.0 for -0.0, and fmod(-86400, 86400) is -0.0.
bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(SecondsWithinDay, EqualsFmodOnMultiplesTheirNeighboursAndSpecialValues) {
  constexpr double DAY = 86400.0;
  std::vector<double> xs = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            DAY,
                            -DAY,
                            DAY / 2,
                            1e-300,
                            -1e-300,
                            0x1p52,
                            -0x1p52,
                            0x1p53,
                            1e300,
                            -1e300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  // The products are exact in double. The last two lie on either side of 2^52 (4.4928e15 and
  // 4.5036e15), where the spacing of doubles grows from 0.5 to 1.
  for (double k : {1.0, 2.0, 3.0, 7.0, 36525.0, 3.1e4, 1e6, 5.2e10, 5.2125e10}) {
    for (double sign : {1.0, -1.0}) {
      const double m = sign * k * DAY;
      xs.push_back(m);
      double below = m;
      double above = m;
      // A quotient rounded to the wrong whole number shows up here: just below a positive multiple
      // the remainder is almost 86400, just above it almost 0. Four neighbours are taken on each
      // side.
      for (int step = 0; step < 4; ++step) {
        below = std::nextafter(below, -std::numeric_limits<double>::infinity());
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        xs.push_back(below);
        xs.push_back(above);
      }
    }
  }
  for (double x : xs) {
    EXPECT_TRUE(same_bits(seconds_within_day(x), std::fmod(x, DAY))) << "x = " << x;
  }
}

TEST(SecondsWithinDay, EqualsFmodOnRandomValuesOfEveryMagnitude) {
  std::mt19937_64 engine(86400);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-30, 60);
  for (int i = 0; i < 200000; ++i) {
    // Scaling by a random power of two spreads the magnitudes up to 2^60, where a plain uniform
    // draw would give almost no small values. The fixed seed makes a failure repeatable.
    const double x = std::ldexp(mantissa(engine), exponent(engine));
    ASSERT_TRUE(same_bits(seconds_within_day(x), std::fmod(x, 86400.0))) << "x = " << x;
  }
}

}  // namespace
