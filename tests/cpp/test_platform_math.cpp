// The library's own sine and cosine (platform::sin_cos_portable), which every
// build without the vector functions runs: within an ulp of the true values,
// every angle the same value whatever the call, and the special cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include "tempyx/platform/math.hpp"

namespace {

using tempyx::platform::sin_cos_portable;

std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Angles of the three kinds the library meets (large arguments of the series,
// a few radians, small ones), those at the ends of the reduced range, and the
// doubles nearest the multiples of pi/2 up to 2^20, where the reduction
// cancels most.
std::vector<double> test_angles() {
  std::vector<double> x;
  std::mt19937_64 engine(2026);
  std::uniform_real_distribution<double> full(-0x1p20, 0x1p20);
  std::uniform_real_distribution<double> series(-9000.0, 9000.0);
  std::uniform_real_distribution<double> few(-4.0, 4.0);
  for (int k = 0; k < 200000; ++k) {
    x.push_back(full(engine));
    x.push_back(series(engine));
    x.push_back(few(engine));
  }
  for (int e = -1074; e < 0; e += 7) x.push_back(std::ldexp(1.0, e) * (e % 2 == 0 ? 1 : -1));
  constexpr long double HALF_PI = 1.570796326794896619231321691639751442L;
  for (long k = -667000; k <= 667000; k += 97) {
    const double nearest = static_cast<double>(k * HALF_PI);
    x.push_back(nearest);
    x.push_back(std::nextafter(nearest, -INFINITY));
    x.push_back(std::nextafter(nearest, INFINITY));
  }
  for (double v : {0x1p20, std::nextafter(0x1p20, 0.0), 0.7853981633974483, 2.356194490192345}) {
    x.push_back(v);
    x.push_back(-v);
  }
  return x;
}

// Against the long double sine and cosine where long double carries at
// least 64 bits (x86-64 Linux, aarch64), against the double ones with a
// second ulp of room elsewhere.
TEST(PlatformMath, SineAndCosineStayWithinAnUlp) {
  constexpr bool wide = std::numeric_limits<long double>::digits >= 64;
  const double tolerance = wide ? 1.0 : 2.0;
  const std::vector<double> x = test_angles();
  std::vector<double> s(x.size());
  std::vector<double> c(x.size());
  sin_cos_portable(x.data(), s.data(), c.data(), static_cast<int>(x.size()));
  const auto ulps = [](double got, long double truth) {
    const double t = static_cast<double>(truth);
    const double ulp = std::nextafter(std::fabs(t), INFINITY) - std::fabs(t);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - truth) / ulp);
  };
  double worst_sin = 0;
  double worst_cos = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    const long double angle = x[i];
    const long double true_sin = wide ? std::sin(angle) : std::sin(x[i]);
    const long double true_cos = wide ? std::cos(angle) : std::cos(x[i]);
    const double es = ulps(s[i], true_sin);
    const double ec = ulps(c[i], true_cos);
    ASSERT_LE(es, tolerance) << "sin " << x[i];
    ASSERT_LE(ec, tolerance) << "cos " << x[i];
    worst_sin = std::max(worst_sin, es);
    worst_cos = std::max(worst_cos, ec);
  }
  std::cout << "largest error: sin " << worst_sin << " ulp, cos " << worst_cos << " ulp\n";
}

// A value depends on its angle alone: the same bits as the angle's own call,
// whatever its neighbours and its place in a block, and zeros, infinities,
// NaN and angles beyond 2^20 as the C library gives them.
TEST(PlatformMath, EachAngleGetsTheSameValueInAnyCall) {
  std::vector<double> x = test_angles();
  x.resize(4099);
  const double special[] = {0.0, -0.0, INFINITY, -INFINITY, std::nan(""), 1e300, -0x1p21, 3e6};
  for (size_t k = 0; k < std::size(special); ++k) x[k * 511 + 3] = special[k];
  for (int count : {1, 3, 4, 5, 8, 13, 20, static_cast<int>(x.size())}) {
    for (int first = 0; first + count <= static_cast<int>(x.size()); first += count * 37 + 1) {
      std::vector<double> s(count);
      std::vector<double> c(count);
      sin_cos_portable(x.data() + first, s.data(), c.data(), count);
      for (int j = 0; j < count; ++j) {
        const double a = x[first + j];
        double s1;
        double c1;
        sin_cos_portable(&a, &s1, &c1, 1);
        ASSERT_EQ(bits(s[j]), bits(s1)) << a;
        ASSERT_EQ(bits(c[j]), bits(c1)) << a;
      }
    }
  }
  for (double a : special) {
    double s;
    double c;
    sin_cos_portable(&a, &s, &c, 1);
    if (std::isnan(a) || std::isinf(a)) {
      EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << a;
    } else {
      EXPECT_EQ(bits(s), bits(std::sin(a))) << a;
      EXPECT_EQ(bits(c), bits(std::cos(a))) << a;
    }
  }
}

}  // namespace
