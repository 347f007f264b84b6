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

// Against the GNU C library's long double sine and cosine (64 or 113 bits,
// and accurate to their last bit or so).  Other C libraries are no such
// reference (against MinGW-w64's sinl this form measured 1.34 ulp off, where
// the GNU C library's puts it within 0.8); there the table below shows the
// same bits.
TEST(PlatformMath, SineAndCosineStayWithinAnUlp) {
#if !defined(__GLIBC__)
  GTEST_SKIP() << "needs the GNU C library's long double sine and cosine as the reference";
#else
  static_assert(std::numeric_limits<long double>::digits >= 64, "a wider long double");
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
    const double es = ulps(s[i], std::sin(angle));
    const double ec = ulps(c[i], std::cos(angle));
    ASSERT_LE(es, 1.0) << "sin " << x[i];
    ASSERT_LE(ec, 1.0) << "cos " << x[i];
    worst_sin = std::max(worst_sin, es);
    worst_cos = std::max(worst_cos, ec);
  }
  std::cout << "largest error: sin " << worst_sin << " ulp, cos " << worst_cos << " ulp\n";
#endif
}

// The same bits on every machine and C library: values of this form written
// down on x86-64 Linux (all but one, cos 1047.19..., the correctly rounded
// value; that one is an ulp off, within the form's bound).
TEST(PlatformMath, TheSameBitsOnEveryMachine) {
  struct Case {
    double x;
    std::uint64_t sin_bits;
    std::uint64_t cos_bits;
  };
  const Case cases[] = {
      {0x1.a2e9395ca7c4p-2, 0x3fd9752e50f4b399u, 0x3fed5c0357681ef3u},
      {0x1.175a261a942f8p+1, 0x3fea32d71f637ff7u, 0xbfe25ff381ccc554u},
      {-0x1p-1, 0xbfdeaee8744b05f0u, 0x3fec1528065b7d50u},
      {0x1.5798ee2308c3ap-27, 0x3e45798ee2308c3au, 0x3ff0000000000000u},
      {0x1.921fb54442d18p+1, 0x3ca1a62633145c07u, 0xbff0000000000000u},
      {0x1.921fb54442d18p+0, 0x3ff0000000000000u, 0x3c91a62633145c07u},
      {0x1.389p+11, 0xbfca66c2c986ecc8u, 0x3fef4fd8f4fc8e35u},
      {-0x1.88b2f704a9409p+12, 0x3d669e20a6f0f0efu, 0x3ff0000000000000u},
      {0x1.05cca4adc62b1p+10, 0xbfebb67ae8584c1du, 0xbfe00000000000f4u},
      {0x1p+20, 0x3fd526ccb2fc8656u, 0x3fee33ada92fe2aeu},
      {0x1.e240c9fbe76c9p+16, 0xbfeff50e60ab53f9u, 0x3faa74d27c41b22au},
      {-0x1.e847ep+19, 0x3fef4677c48458b4u, 0x3fcb165cde80ddd4u},
  };
  for (const Case& k : cases) {
    double s;
    double c;
    sin_cos_portable(&k.x, &s, &c, 1);
    EXPECT_EQ(bits(s), k.sin_bits) << k.x;
    EXPECT_EQ(bits(c), k.cos_bits) << k.x;
  }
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
