// Earth orientation and frames: the IAU 1980 nutation series, sidereal time
// and the obliquity, the elementary rotations and the frame matrices.

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <Eigen/LU>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "bit_identity.hpp"
#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/earth_rotation.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/math.hpp"
#include "tempyx/time/datetime.hpp"

namespace {

using Eigen::Matrix3d;
using tempyx::DateTime;
using tempyx::PI;
using tempyx::testing::product_of_the_five_methods;

constexpr double kRoundoff = 1e-14;

::testing::AssertionResult Near(const Matrix3d& actual, const Matrix3d& expected,
                                double tolerance) {
  const double error = (actual - expected).cwiseAbs().maxCoeff();
  if (error <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "largest difference " << error << " > " << tolerance << "\nactual:\n"
         << actual << "\nexpected:\n"
         << expected;
}

::testing::AssertionResult IsRotation(const Matrix3d& m) {
  const double orthogonality = (m * m.transpose() - Matrix3d::Identity()).cwiseAbs().maxCoeff();
  if (orthogonality > kRoundoff || std::abs(m.determinant() - 1) > kRoundoff) {
    return ::testing::AssertionFailure()
           << "M M^T differs from I by " << orthogonality << ", det " << m.determinant();
  }
  return ::testing::AssertionSuccess();
}

// --- nutation --------------------------------------------------------------------

TEST(Nutation, FundamentalArgumentsAtJ2000) {
  const tempyx::FundamentalArguments a = tempyx::fundamental_arguments(0.0);
  EXPECT_NEAR(a.l, 2.3555473221057053, kRoundoff);
  EXPECT_NEAR(a.lprime, 6.239994691378033, kRoundoff);
  EXPECT_NEAR(a.f, 1.6279050815375191, kRoundoff);
  EXPECT_NEAR(a.d, 5.198466588650503, kRoundoff);
  EXPECT_NEAR(a.omega, 2.182439196615671, kRoundoff);
  EXPECT_EQ(tempyx::moon_node_longitude(0.25), tempyx::fundamental_arguments(0.25).omega);
  // Not reduced to one turn.
  EXPECT_GT(tempyx::fundamental_arguments(0.25).l, 2000.0);
}

TEST(Nutation, SeriesAtJ2000InRadians) {
  const std::array<double, 2> n = tempyx::nutation_iau1980(0.0);
  EXPECT_NEAR(n[0], -6.75024126e-5, 1e-13);
  EXPECT_NEAR(n[1], -2.79922253e-5, 1e-13);
  EXPECT_NEAR(n[0] * tempyx::RAD_TO_ARCSECOND, -13.923372, 1e-6);
  EXPECT_NEAR(n[1] * tempyx::RAD_TO_ARCSECOND, -5.773811, 1e-6);
}

TEST(Nutation, AgreesWithErfaNut80) {
  // ERFA eraNut80 at TT = J2000.0 + T centuries (two-part dates 2451545 and
  // 36525 T).  ERFA keeps the rates of the 18.6-year term to 0.1 unit (-174.2
  // and 8.9) and longer expressions for l and l', so the two differ by up to
  // 6e-10 rad at |T| = 1.
  struct Case {
    double t, delta_psi, delta_epsilon;
  };
  const Case cases[] = {
      {0.0, -6.750247617532478e-05, -2.7992212383770132e-05},
      {0.2037, -8.762885566835935e-05, -1.1182329358245754e-06},
      {-0.5, -1.602570541676662e-05, 4.031770174572835e-05},
      {1.0, 1.584138015187132e-05, 4.1589583799188894e-05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    const std::array<double, 2> n = tempyx::nutation_iau1980(c.t);
    EXPECT_NEAR(n[0], c.delta_psi, 1e-9);
    EXPECT_NEAR(n[1], c.delta_epsilon, 1e-9);
  }
}

TEST(Nutation, FastSeriesMatchesTheTermByTermReference) {
  for (const double t : {-10.0, -1.0, -0.123456, 0.0, 2.0338683e-08, 0.2037, 1.0, 10.0}) {
    SCOPED_TRACE(t);
    const std::array<double, 2> fast = tempyx::nutation_iau1980(t);
    const std::array<double, 2> reference = tempyx::nutation_iau1980_direct(t);
    EXPECT_NEAR(fast[0], reference[0], 1e-15);
    EXPECT_NEAR(fast[1], reference[1], 1e-15);
    // Within +-20 arcseconds and finite, even with unreduced arguments.
    EXPECT_LT(std::abs(fast[0]), 1e-4);
    EXPECT_LT(std::abs(fast[1]), 1e-4);
  }
}

TEST(Nutation, DependsOnCenturiesOfTtAlone) {
  DateTime a(2020, 5, 17, 6, 30);
  DateTime b(1990, 1, 1);
  b.centuries_tt = a.centuries_tt;
  a.px = 0.3;
  EXPECT_EQ(a.delta_psi_delta_epsilon(), b.delta_psi_delta_epsilon());
  EXPECT_EQ(a.delta_psi_delta_epsilon(), tempyx::nutation_iau1980(a.centuries_tt));
  EXPECT_EQ(a.delta_psi, a.delta_psi_delta_epsilon()[0]);
  EXPECT_EQ(a.delta_epsilon, a.delta_psi_delta_epsilon()[1]);
}

// --- sidereal time and obliquity --------------------------------------------------

TEST(EarthRotation, MeanObliquityAtJ2000Is23Point43929111Degrees) {
  EXPECT_EQ(tempyx::mean_obliquity_iau1980(0.0), 0.40909280420293637);
  EXPECT_NEAR(tempyx::mean_obliquity_iau1980(1.0),
              (23.43929111 - (46.8150 + 0.00059 - 0.001813) / 3600) * PI / 180, 1e-15);
}

TEST(EarthRotation, GmstAgreesWithErfaGmst82AndIsNotWrapped) {
  // ERFA eraGmst82, wrapped into [0, 2 pi); it keeps more digits of the day
  // fraction, hence the tolerance.
  EXPECT_NEAR(tempyx::gmst_iau1982(2451545.0 + 0.3550395 / 86400), 4.8949871027147305, 3e-9);
  const double before = tempyx::gmst_iau1982(2451543.5);  // 1999-12-30 0h UT1
  EXPECT_LT(before, 0.0);
  EXPECT_GT(before, -2 * PI);
}

TEST(EarthRotation, GastAddsTheEquationOfTheEquinoxes) {
  const DateTime t(2020, 5, 17, 6, 30);
  const double omega = tempyx::moon_node_longitude(t.centuries_tt);
  const double equation = t.delta_psi * std::cos(t.mean_obliquity) +
                          0.00264 / tempyx::RAD_TO_ARCSECOND * std::sin(omega) +
                          0.000063 / tempyx::RAD_TO_ARCSECOND * std::sin(2 * omega);
  EXPECT_NEAR(t.gast - t.gmst, equation, 1e-15);
  EXPECT_EQ(tempyx::gast_iau1994(t.gmst, t.delta_psi, t.mean_obliquity, t.centuries_tt), t.gast);
}

// --- elementary rotations ------------------------------------------------------------

TEST(Rotations, ZeroAngleIsTheIdentityAndMinusTheAngleUndoesIt) {
  using Rotation = Eigen::MatrixXd (*)(double);
  const Rotation rotations[] = {tempyx::r1, tempyx::r2, tempyx::r3};
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis + 1);
    const Eigen::MatrixXd zero = rotations[axis](0.0);
    ASSERT_EQ(zero.rows(), 3);
    ASSERT_EQ(zero.cols(), 3);
    EXPECT_TRUE(zero.isIdentity(0.0));
    for (const double angle : {1e-9, 0.3, -1.2, PI, 7.5, -1000.0}) {
      const Matrix3d m = rotations[axis](angle);
      EXPECT_TRUE(IsRotation(m)) << angle;
      EXPECT_TRUE(Near(m * Matrix3d(rotations[axis](-angle)), Matrix3d::Identity(), kRoundoff));
    }
  }
}

TEST(Rotations, TurnTheAxesCounterClockwise) {
  // The library's cosine and sine of the angle (libmvec's on AVX2 CPUs).
  const double c = tempyx::platform::cos_of(0.3);
  const double s = tempyx::platform::sin_of(0.3);
  Matrix3d r1, r2, r3;
  r1 << 1, 0, 0, 0, c, s, 0, -s, c;
  r2 << c, 0, -s, 0, 1, 0, s, 0, c;
  r3 << c, s, 0, -s, c, 0, 0, 0, 1;
  EXPECT_TRUE(Near(tempyx::r1(0.3), r1, 0.0));
  EXPECT_TRUE(Near(tempyx::r2(0.3), r2, 0.0));
  EXPECT_TRUE(Near(tempyx::r3(0.3), r3, 0.0));
  EXPECT_TRUE(Near(tempyx::rot1(0.3), r1, 0.0));
  EXPECT_TRUE(Near(tempyx::rot2(0.3), r2, 0.0));
  EXPECT_TRUE(Near(tempyx::rot3(0.3), r3, 0.0));
  // A quarter turn about the pole takes the old y axis onto the new x axis.
  Matrix3d quarter;
  quarter << 0, 1, 0, -1, 0, 0, 0, 0, 1;
  EXPECT_TRUE(Near(tempyx::r3(PI / 2), quarter, 1e-16));
}

// --- frame matrices ----------------------------------------------------------------

TEST(FrameMatrices, PolarMotionTiltsThePoleTowardsXAndMinusY) {
  EXPECT_TRUE(tempyx::polar_motion_matrix(0.0, 0.0).isIdentity(0.0));
  const Eigen::Vector3d pole = tempyx::polar_motion_matrix(0.0433, 0.37787).col(2);
  EXPECT_NEAR(pole.x(), 2.0992432e-7, 1e-14);
  EXPECT_NEAR(pole.y(), -1.8319655e-6, 1e-13);
  EXPECT_NEAR(pole.z(), 0.9999999999983, 1e-13);
}

TEST(FrameMatrices, PrecessionIsTheIdentityAtJ2000AndAgreesWithErfaPmat76) {
  EXPECT_TRUE(Near(tempyx::precession_matrix_iau1976(0.0), Matrix3d::Identity(), 0.0));
  // ERFA eraPmat76 at TT MJD 58986.27163407407 (2020-05-17 06:30 UTC).
  Matrix3d erfa;
  erfa << 0.9999876601348792, -0.004556342441811141, -0.0019797276384730983, 0.004556342441498449,
      0.999989619807732, -4.510344305569584e-06, 0.0019797276391927596, -4.51002841325327e-06,
      0.999998040327147;
  const DateTime t(2020, 5, 17, 6, 30);
  EXPECT_TRUE(Near(t.j2000_to_mod(), erfa, 1e-13));
}

TEST(FrameMatrices, ItrfToJ2000InvertsTheWholeChain) {
  for (const DateTime& t : {DateTime(2000, 1, 1, 12), DateTime(2020, 5, 17, 6, 30),
                            DateTime(1985, 7, 1), DateTime(2040, 12, 31, 23, 59, 59)}) {
    const Matrix3d chain =
        t.gtod_to_itrf() * t.teme_to_gtod() * t.tod_to_teme() * t.mod_to_tod() * t.j2000_to_mod();
    const Matrix3d m = t.itrf_to_j2000();
    EXPECT_TRUE(Near(m * chain, Matrix3d::Identity(), kRoundoff));
    EXPECT_TRUE(Near(m, chain.transpose(), kRoundoff));
    for (const Matrix3d& factor : {m, t.gtod_to_itrf(), t.teme_to_gtod(), t.tod_to_teme(),
                                   t.mod_to_tod(), t.j2000_to_mod()}) {
      EXPECT_TRUE(IsRotation(factor));
    }
  }
}

// itrf_to_j2000 writes the chain's products out without their zero and unit
// terms and falls back on the products where that could change a zero's sign
// or where a NaN or infinity enters: fields one at a time and together at
// zeros of either sign, subnormals, huge values, infinities and NaN, each
// compared bit for bit (zero signs and NaN payloads too) with the product of
// the five methods taken by product_3x3, the library's own 3 x 3 product.
TEST(FrameMatrices, ItrfToJ2000IsTheProductOfTheFiveMethodsAtExtremeFieldValues) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const double values[] = {0.0, -0.0, 5e-324, -1e-300, 1e-200, 1e-20, -0.3,
                           2.5, 1e16, 1e300,  -1e308,  inf,    -inf,  nan};
  double DateTime::*const fields[] = {&DateTime::px,
                                      &DateTime::py,
                                      &DateTime::gmst,
                                      &DateTime::delta_psi,
                                      &DateTime::delta_epsilon,
                                      &DateTime::mean_obliquity,
                                      &DateTime::centuries_tt};
  const auto shortest = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return std::string(text);
  };
  const auto expect_chain = [](const DateTime& t, const char* what) {
    const Eigen::Matrix3d chain = product_of_the_five_methods(t);
    const Eigen::Matrix3d m = t.itrf_to_j2000();
    EXPECT_EQ(std::memcmp(chain.data(), m.data(), sizeof(double) * 9), 0)
        << what << "\nchain:\n"
        << chain << "\nitrf_to_j2000:\n"
        << m;
  };
  for (const DateTime& base : {DateTime(2020, 5, 17, 6, 30), DateTime(1750, 1, 1)}) {
    for (size_t f = 0; f < std::size(fields); ++f) {
      for (double v : values) {
        DateTime t = base;
        t.*fields[f] = v;
        expect_chain(t, ("field " + std::to_string(f) + " = " + shortest(v)).c_str());
      }
    }
    for (double v : values) {
      DateTime t = base;
      for (double DateTime::*field : fields) t.*field = v;
      expect_chain(t, ("every field = " + shortest(v)).c_str());
      // The identity chain, every zero entry a sum of zeros.
      for (double DateTime::*field : fields) t.*field = 0.0;
      t.*fields[0] = v;
      expect_chain(t, ("all zero but px = " + shortest(v)).c_str());
    }
  }
}

TEST(FrameMatrices, ItrfToJ2000AgreesWithErfaAtJ2000) {
  // ERFA: transpose of eraC2teqx(eraPnm80, eraGst94, eraPom00) with this
  // instant's UT1 - UTC and polar motion.  GAST there includes the small
  // Omega terms of the equation of the equinoxes (about 1e-8 rad), which the
  // TEME route leaves out.
  Matrix3d erfa;
  erfa << 1.815851227898536e-01, 9.833752297836637e-01, -2.508626438744818e-05,
      -9.833752298475679e-01, 1.815851221013036e-01, -2.745355469520333e-05, -2.244185327493241e-05,
      2.965436810837365e-05, 9.999999993084907e-01;
  EXPECT_TRUE(Near(DateTime(2000, 1, 1, 12).itrf_to_j2000(), erfa, 2e-8));
}

TEST(FrameMatrices, TodToGtodTurnsByGmstPlusDeltaPsiCosObliquity) {
  const DateTime t(2020, 5, 17, 6, 30);
  const Matrix3d turn = t.teme_to_gtod() * t.tod_to_teme();
  EXPECT_TRUE(
      Near(turn, tempyx::rot3(t.gmst + t.delta_psi * std::cos(t.mean_obliquity)), kRoundoff));
  EXPECT_FALSE(Near(turn, tempyx::rot3(t.gast), 1e-9));
  Matrix3d nutation = tempyx::rot1(-t.mean_obliquity - t.delta_epsilon) *
                      tempyx::rot3(-t.delta_psi) * tempyx::rot1(t.mean_obliquity);
  EXPECT_TRUE(Near(t.mod_to_tod(), nutation, kRoundoff));
}

TEST(FrameMatrices, ReadTheFieldsAsTheyAreNow) {
  DateTime t(2020, 5, 17, 6, 30);
  const DateTime before = t;
  t.gmst += 0.5;
  EXPECT_TRUE(Near(t.teme_to_gtod(), tempyx::rot3(before.gmst + 0.5), 0.0));
  EXPECT_FALSE(Near(t.itrf_to_j2000(), before.itrf_to_j2000(), 1e-3));
  EXPECT_EQ(t.gtod_to_itrf(), before.gtod_to_itrf());
  EXPECT_EQ(t.tod_to_teme(), before.tod_to_teme());
  EXPECT_EQ(t.mod_to_tod(), before.mod_to_tod());
  EXPECT_EQ(t.j2000_to_mod(), before.j2000_to_mod());
  t.px = 0.0;
  t.py = 0.0;
  EXPECT_TRUE(t.gtod_to_itrf().isIdentity(0.0));
}

uint64_t BitsOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Every T^3 of the library comes from cube_as_pow, so its bits must be
// pow's: over the centuries an instant can have, across the whole range of
// exponents, next to powers of two and for the special values.
TEST(CubeAsPow, EqualsPowBitForBit) {
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> centuries(-30.0, 30.0);
  std::uniform_real_distribution<double> exponent(-1100.0, 1100.0);
  int64_t differing = 0;
  for (int i = 0; i < 3000000 / TEMPYX_TEST_SCALE; ++i) {
    const double t = centuries(random);
    const double wide = std::ldexp(centuries(random), static_cast<int>(exponent(random) / 3));
    for (double x : {t, wide, t * 1e-9}) {
      if (BitsOf(tempyx::cube_as_pow(x)) != BitsOf(std::pow(x, 3))) ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {0.0, -0.0, 1.0, -1.0, 2.0, 0.5, inf, -inf, std::nextafter(1.0, 2.0),
                   std::nextafter(1.0, 0.0), std::nextafter(2.0, 0.0), 0x1p-300, 0x1p300,
                   std::nextafter(0x1p-300, 1.0), std::nextafter(0x1p300, 0.0), 1e-320, 1e300,
                   std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
    EXPECT_EQ(BitsOf(tempyx::cube_as_pow(x)), BitsOf(std::pow(x, 3))) << x;
  }
  EXPECT_TRUE(std::isnan(tempyx::cube_as_pow(std::nan(""))));
}

}  // namespace
