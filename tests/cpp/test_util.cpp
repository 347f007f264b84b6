/*
 * Checks the matrix builders, linspace and arange, row-wise dot, angle conversions and stopwatch
 * of tempyx against tables of inputs and results. Where rounding matters, values are compared by
 * bit pattern, so a change in the order of a multiplication and a division fails a test. Expected
 * vectors are built from plain lists, compared by one shared helper, and backed by a hand-written
 * copy of the linspace formula. The stopwatch tests share one start point per process, so each
 * sets its own with tic() before measuring; the last test needs a process where that has not
 * happened and runs its body in a child.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tempyx/util/numeric.hpp"
#include "tempyx/util/stopwatch.hpp"

namespace {

using tempyx::PI;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the bytes instead of casting the pointer, because reading a double through an integer
// pointer breaks the aliasing rules. With ==, 0.0 and -0.0 would be equal and a NaN would not
// equal itself.
std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Exact comparison, element by element down to the bit pattern (so -0.0 and 0.0 differ and a NaN
// matches a NaN of the same payload).
::testing::AssertionResult SameBits(const Eigen::VectorXd& actual,
                                    const Eigen::VectorXd& expected) {
  // Sizes are compared first, since the loop below indexes both vectors by the length of the
  // first.
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure()
           << "size " << actual.size() << ", expected " << expected.size();
  }
  for (Eigen::Index i = 0; i < actual.size(); ++i) {
    if (bits(actual(i)) != bits(expected(i))) {
      // Seventeen significant digits tell any two different finite doubles apart; the default six
      // would often print the same number twice for a last-bit mismatch.
      return ::testing::AssertionFailure() << std::setprecision(17) << "element " << i << " is "
                                           << actual(i) << ", expected " << expected(i);
    }
  }
  return ::testing::AssertionSuccess();
}

// The Map only views the list's storage; returning a VectorXd copies the elements, so the result
// outlives a temporary list passed as the argument. An empty list gives a vector of size 0.
Eigen::VectorXd vec(const std::vector<double>& values) {
  return Eigen::Map<const Eigen::VectorXd>(values.data(), static_cast<Eigen::Index>(values.size()));
}

// Redirects std::cout into a buffer that also counts flushes, and restores it on destruction.
class CoutCapture {
 public:
  // rdbuf installs the new buffer and returns the old one in a single call. buffer_ is declared
  // before saved_, so it is already constructed when std::cout receives its address; swapping the
  // two members would break that.
  CoutCapture() : saved_(std::cout.rdbuf(&buffer_)) {}
  // The destructor body runs before the members are destroyed, so std::cout lets go of buffer_
  // while it still exists.
  ~CoutCapture() { std::cout.rdbuf(saved_); }
  // A copy would hold the same saved_ pointer, and its destructor would end the capture while the
  // first object was still in use.
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;

  std::string text() const { return buffer_.str(); }
  int flushes() const { return buffer_.syncs; }

 private:
  struct SyncCountingBuffer : std::stringbuf {
    int syncs = 0;
    // Flushing a stream reaches its buffer through this virtual call. A string buffer has nowhere
    // to send its text, so the counter is the only trace a flush leaves.
    int sync() override {
      ++syncs;
      return std::stringbuf::sync();
    }
  };
  SyncCountingBuffer buffer_;
  std::streambuf* saved_;
};

// Reads the steady clock as whole nanoseconds and divides once, so 1500000000 ticks become 1.5.
// The stopwatch tests take a reading on either side of a measurement to bound it.
double steady_seconds_since_clock_zero() {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return static_cast<double>(ns) / 1e9;
}

// ---------------------------------------------------------------------------------------------
// Square constructors

TEST(SquareMatrices, EyeZerosOnesHaveSizeNAndTheirFill) {
  // With n = 0 the element loops do not run, and only the 0 by 0 shape is checked.
  for (int n : {0, 1, 4}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const Eigen::MatrixXd e = tempyx::eye(n);
    const Eigen::MatrixXd z = tempyx::zeros(n);
    const Eigen::MatrixXd o = tempyx::ones(n);
    for (const Eigen::MatrixXd* m : {&e, &z, &o}) {
      EXPECT_EQ(m->rows(), n);
      EXPECT_EQ(m->cols(), n);
    }
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        EXPECT_EQ(e(r, c), r == c ? 1.0 : 0.0);
        EXPECT_EQ(z(r, c), 0.0);
        EXPECT_EQ(o(r, c), 1.0);
      }
    }
  }
}

TEST(SquareMatrices, ZerosLikeKeepsShapeAndIgnoresValues) {
  Eigen::MatrixXd m(2, 3);
  // NaN and infinity would show up in the result if the zeros were made by scaling the argument,
  // since 0 times either of them is NaN.
  m << 1.0, kNaN, -kInf, 4.0, 5.0, 6.0;
  const Eigen::MatrixXd z = tempyx::zeros_like(m);
  ASSERT_EQ(z.rows(), 2);
  ASSERT_EQ(z.cols(), 3);
  EXPECT_TRUE((z.array() == 0.0).all());

  // A matrix without rows still has a column count, and the result must keep the 5.
  const Eigen::MatrixXd empty_rows = tempyx::zeros_like(Eigen::MatrixXd(0, 5));
  EXPECT_EQ(empty_rows.rows(), 0);
  EXPECT_EQ(empty_rows.cols(), 5);
}

TEST(SquareMatrices, NegativeSizeIsRejected) {
  EXPECT_THROW(tempyx::eye(-1), std::invalid_argument);
  EXPECT_THROW(tempyx::zeros(-3), std::invalid_argument);
  // The smallest int has no positive counterpart in int, so a check that relied on negating the
  // size would go wrong here.
  EXPECT_THROW(tempyx::ones(std::numeric_limits<int>::min()), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// linspace

struct LinspaceCase {
  double start;
  double stop;
  int n;
  // Compared bit for bit, so each entry has to be the very double the arithmetic yields, not
  // merely a close one.
  std::vector<double> expected;
};

TEST(Linspace, GivesBothEndsAndEvenSpacing) {
  const std::vector<LinspaceCase> cases = {
      {0.0, 1.0, 5, {0.0, 0.25, 0.5, 0.75, 1.0}},
      {0.0, 1.0, 2, {0.0, 1.0}},
      {0.0, 1.0, 1, {1.0}},  // a single value is the stop, not the start
      {7.0, -3.0, 1, {-3.0}},
      {0.0, 1.0, 0, {}},
      {1.0, 0.0, 3, {1.0, 0.5, 0.0}},        // |start| > |stop|: computed back from the stop
      {-10.0, 10.0, 3, {-10.0, 0.0, 10.0}},  // equal magnitudes: computed forward from the start
      {2.0, 2.0, 4, {2.0, 2.0, 2.0, 2.0}},
      {-1.0, -4.0, 4, {-1.0, -2.0, -3.0, -4.0}},
  };
  for (const LinspaceCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "linspace(" << c.start << ", " << c.stop << ", " << c.n << ")");
    EXPECT_TRUE(SameBits(tempyx::linspace(c.start, c.stop, c.n), vec(c.expected)));
  }
}

// Eigen's LinSpaced formula, written out: from the start forward, or from
// the stop backward where |start| > |stop|, each value one product and one
// sum rounded on their own.
Eigen::VectorXd linspaced_formula(int n, double start, double stop) {
  // The elements start out uninitialised, so each path has to fill all n of them. A count of 1
  // stores the stop, and counts below 2 return before the division by n - 1, which would be zero
  // for n = 1.
  Eigen::VectorXd v(n);
  if (n == 1) v(0) = stop;
  if (n < 2) return v;
  const double step = (stop - start) / (n - 1);
  // The comparison is strict, so equal magnitudes run forward; a NaN at either end makes it false
  // and also runs forward.
  const bool flip = std::abs(stop) < std::abs(start);
  for (int i = 0; i < n; ++i) {
    if (flip) {
      // From 1 to 0 with n = 3 the step is -0.5, and i = 1 gives 0 - 1 * -0.5 = 0.5. The start is
      // stored directly because working back to it could round to a neighbour. With an infinite
      // start the step is infinite too, and the last value becomes NaN through 0 times infinity.
      v(i) = i == 0 ? start : stop - static_cast<double>(n - 1 - i) * step;
    } else {
      // The stop is stored directly for the same reason: start + (n - 1) * step may miss it by a
      // rounding error.
      v(i) = i == n - 1 ? stop : start + static_cast<double>(i) * step;
    }
  }
  return v;
}

// Bit for bit Eigen's LinSpaced formula; and Eigen's LinSpaced itself where
// its vector code does not fuse the product and the sum (no FMA instructions).
TEST(Linspace, MatchesEigenLinSpacedBitForBit) {
  // The pairs cover both directions, both signs and awkward rounding. Doubles just above 1e16 lie
  // 2 apart, so every value between those ends must round onto one of them. From 0.0 to -0.0 the
  // step is -0.0, yet 0.0 + -0.0 is 0.0, so only the last element carries the minus sign.
  const std::vector<std::pair<double, double>> ends = {
      {0.0, 1.0},
      {1.0, 0.0},
      {0.1, 0.7},
      {0.7, 0.1},
      {-3.3, 1.1},
      {1.1, -3.3},
      {-7.0, 5.0},
      {7.0, -5.0},
      {5.0, -7.0},
      {-1.0, 1.0},
      {1.0, -1.0},
      {0.0, -0.0},
      {-0.0, 1.0},
      {1.0, 1.0 + std::numeric_limits<double>::epsilon()},
      {1e16, 1e16 + 2.0},
      {1e-300, 1e300},
      {-1e300, 1e-300},
      {3.0, -1e-9},
      {PI, -2.0 * PI},
      {-123.456, 789.012},
      {2451545.0, 2451545.0 + 1.0 / 86400.0},
      {kInf, 1.0},
      {1.0, kNaN},
  };
  for (const auto& [start, stop] : ends) {
    // The lengths include multiples of common vector widths and lengths that leave a remainder,
    // which vector code handles separately. A count of 1 is left to the table test above.
    for (int n : {0, 2, 3, 4, 5, 7, 8, 17, 100, 1001}) {
      SCOPED_TRACE(::testing::Message() << std::setprecision(17) << "linspace(" << start << ", "
                                        << stop << ", " << n << ")");
      EXPECT_TRUE(SameBits(tempyx::linspace(start, stop, n), linspaced_formula(n, start, stop)));
#if !defined(__FMA__) && !defined(__ARM_FEATURE_FMA)
      // A fused multiply-add rounds once where the formula rounds twice, so on such builds Eigen's
      // own values may differ in the last bit.
      const Eigen::VectorXd reference = Eigen::VectorXd::LinSpaced(n, start, stop);
      EXPECT_TRUE(SameBits(tempyx::linspace(start, stop, n), reference));
#endif
    }
  }
}

TEST(Linspace, NegativeCountIsRejected) {
  EXPECT_THROW(tempyx::linspace(0.0, 1.0, -1), std::invalid_argument);
  EXPECT_THROW(tempyx::linspace(0.0, 1.0, std::numeric_limits<int>::min()), std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// arange

struct ArangeCase {
  double start;
  double stop;
  double step;
  std::vector<double> expected;
};

// The quotient (stop - start) / step is truncated to a count, and that many values are then spread
// over the whole range with both ends included. For 0 to 10 by 3 the count is 3 and the spacing 10
// / (3 - 1) = 5, not 3.
TEST(Arange, StepSetsOnlyTheCountOfValuesFromStartToStop) {
  const std::vector<ArangeCase> cases = {
      {0.0, 1.0, 0.25, {0.0, 1.0 / 3.0, 2.0 / 3.0, 1.0}},  // count 4, spacing 1/3
      {0.0, 10.0, 3.0, {0.0, 5.0, 10.0}},                  // 3.33 truncates to 3
      {0.0, 1.5, 1.0, {1.5}},                              // count 1 gives the stop
      {0.0, 0.5, 1.0, {}},                                 // count 0
      {0.0, 0.3, 0.1, {0.0, 0.3}},  // 0.3 / 0.1 is 2.9999999999999996 in doubles
      {1.0, 0.0, -0.25, {1.0, 2.0 / 3.0, 1.0 / 3.0, 0.0}},  // descending with a negative step
      {2.0, 2.0, 1.0, {}},
      {2.0, 2.0, -1.0, {}},  // 0 / -1 is -0.0, a count of zero
  };
  for (const ArangeCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "arange(" << c.start << ", " << c.stop << ", " << c.step << ")");
    EXPECT_TRUE(SameBits(tempyx::arange(c.start, c.stop, c.step), vec(c.expected)));
  }
}

TEST(Arange, AgreesWithLinspaceOfTheTruncatedCount) {
  // The last member is the truncated quotient: 10 / 0.7 is about 14.29 and gives 14, and -200 / -3
  // is about 66.67 and gives 66.
  const std::vector<std::tuple<double, double, double, int>> cases = {
      {-5.0, 5.0, 0.7, 14},
      {100.0, -100.0, -3.0, 66},
      {0.0, 1.0, 1e-3, 1000},
      {-2.5, 7.25, 0.5, 19},
  };
  for (const auto& [start, stop, step, count] : cases) {
    SCOPED_TRACE(::testing::Message() << "arange(" << start << ", " << stop << ", " << step << ")");
    EXPECT_TRUE(SameBits(tempyx::arange(start, stop, step), tempyx::linspace(start, stop, count)));
  }
}

TEST(Arange, RejectsQuotientThatIsNotAUsableCount) {
  // The quotient has to be judged as a double, before it becomes an int: -1/3 would truncate to an
  // acceptable 0, and converting an out-of-range double to int is undefined. A quotient of -0.0
  // still counts as zero, as the table above requires. NaN makes ordered comparisons false, so it
  // slips through a check that only looks for values too small or too large.
  const std::vector<std::tuple<double, double, double>> cases = {
      {0.0, 1.0, 0.0},           // infinite
      {1.0, 1.0, 0.0},           // 0 / 0
      {0.0, 1.0, -0.5},          // step against the direction
      {0.0, 1.0, -3.0},          // negative, even though it truncates to 0
      {0.0, 2147483648.0, 1.0},  // 2^31 does not fit
      {0.0, 1e300, 1e-300},      // overflows to infinity
      {kNaN, 1.0, 1.0},         {0.0, kInf, 1.0}, {0.0, 1.0, kNaN},
  };
  for (const auto& [start, stop, step] : cases) {
    SCOPED_TRACE(::testing::Message() << "arange(" << start << ", " << stop << ", " << step << ")");
    EXPECT_THROW(tempyx::arange(start, stop, step), std::invalid_argument);
  }
}

// ---------------------------------------------------------------------------------------------
// dot

TEST(Dot, SumsElementwiseProductsAlongEachRow) {
  Eigen::MatrixXd a(2, 3);
  Eigen::MatrixXd b(2, 3);
  // The comma form fills row by row, so the first result is 1*7 + 2*8 + 3*9 = 50 and the second is
  // 4*-1 + 5*0 + 6*2 = 8.
  a << 1.0, 2.0, 3.0, 4.0, 5.0, 6.0;
  b << 7.0, 8.0, 9.0, -1.0, 0.0, 2.0;
  EXPECT_TRUE(SameBits(tempyx::dot(a, b), vec({50.0, 8.0})));

  // With one column each row yields a single product; a sum over the whole matrix would give -11
  // instead of three values.
  Eigen::MatrixXd column_a(3, 1);
  Eigen::MatrixXd column_b(3, 1);
  column_a << 2.0, -3.0, 0.5;
  column_b << 4.0, 5.0, -8.0;
  EXPECT_TRUE(SameBits(tempyx::dot(column_a, column_b), vec({8.0, -15.0, -4.0})));

  // No columns: one empty sum, 0.0, per row. No rows: an empty vector.
  EXPECT_TRUE(
      SameBits(tempyx::dot(Eigen::MatrixXd(3, 0), Eigen::MatrixXd(3, 0)), vec({0.0, 0.0, 0.0})));
  EXPECT_TRUE(SameBits(tempyx::dot(Eigen::MatrixXd(0, 4), Eigen::MatrixXd(0, 4)), vec({})));
}

TEST(Dot, RejectsMatricesOfDifferentShapes) {
  // Both matrices hold six elements, so comparing element counts would not catch this pair. The
  // next two differ only in columns and only in rows.
  EXPECT_THROW(tempyx::dot(Eigen::MatrixXd::Ones(2, 3), Eigen::MatrixXd::Ones(3, 2)),
               std::invalid_argument);
  EXPECT_THROW(tempyx::dot(Eigen::MatrixXd::Ones(2, 3), Eigen::MatrixXd::Ones(2, 2)),
               std::invalid_argument);
  EXPECT_THROW(tempyx::dot(Eigen::MatrixXd::Ones(1, 3), Eigen::MatrixXd::Ones(2, 3)),
               std::invalid_argument);
}

// ---------------------------------------------------------------------------------------------
// Angle conversions

TEST(Angles, PiIsTheDoubleNearestToPi) {
  EXPECT_EQ(bits(PI), bits(3.141592653589793));
  EXPECT_EQ(PI, std::acos(-1.0));
}

TEST(Angles, HalfTurnConvertsExactly) {
  EXPECT_EQ(tempyx::deg_to_rad(180.0), PI);
  EXPECT_EQ(tempyx::deg_to_rad(-180.0), -PI);
  EXPECT_EQ(tempyx::rad_to_deg(PI), 180.0);
  EXPECT_EQ(tempyx::rad_to_deg(-PI), -180.0);
  EXPECT_EQ(tempyx::deg_to_rad(0.0), 0.0);
  EXPECT_EQ(tempyx::rad_to_deg(0.0), 0.0);
}

TEST(Angles, MultiplyByPiOrBy180BeforeDividing) {
  // Values where x * PI / 180 differs in the last bit from x * (PI / 180), and likewise for
  // rad_to_deg, so the rounding of each conversion is pinned.
  EXPECT_EQ(tempyx::deg_to_rad(3.0), 0.05235987755982988);
  EXPECT_EQ(tempyx::deg_to_rad(359.0), 6.265732014659642);
  EXPECT_EQ(tempyx::rad_to_deg(0.1), 5.729577951308232);
  // The degrees, minutes and seconds form has to round the same way as the plain conversion of 3
  // degrees.
  EXPECT_EQ(tempyx::dms_to_rad(3.0, 0.0, 0.0), 0.05235987755982988);
}

TEST(Angles, ConvertKnownAnglesAndRoundTrip) {
  const std::vector<std::pair<double, double>> degrees_radians = {
      {90.0, 1.5707963267948966},       {45.0, 0.7853981633974483},  {-30.0, -0.5235987755982988},
      {360.0, 6.283185307179586},       {1.0, 0.017453292519943295}, {57.29577951308232, 1.0},
      {23.4392911, 0.4090928040284035},
  };
  for (const auto& [degrees, radians] : degrees_radians) {
    SCOPED_TRACE(::testing::Message() << degrees << " deg");
    // The tolerance is relative, a little under two machine epsilons. A zero angle in the table
    // would get a tolerance of zero.
    EXPECT_NEAR(tempyx::deg_to_rad(degrees), radians, 4e-16 * std::abs(radians));
    EXPECT_NEAR(tempyx::rad_to_deg(radians), degrees, 4e-16 * std::abs(degrees));
    EXPECT_NEAR(tempyx::rad_to_deg(tempyx::deg_to_rad(degrees)), degrees,
                4e-16 * std::abs(degrees));
  }
}

// The parts combine as deg + min / 60 + sec / 3600, so the sign of the degrees does not carry over
// to the others: minus 10 degrees 30 minutes needs -10 and -30. Minutes are not limited to 59, as
// -90 gives -1.5 degrees.
TEST(Angles, DmsPartsAreAddedWithTheirOwnSigns) {
  // Each case also names the decimal degrees whose conversion it must equal exactly.
  const std::vector<std::tuple<double, double, double, double>> cases = {
      {-10.0, 30.0, 0.0, -9.5},  // a positive minute part moves -10 deg toward zero
      {-10.0, -30.0, 0.0, -10.5}, {10.0, 30.0, 0.0, 10.5}, {0.0, 0.0, 36.0, 0.01},
      {180.0, 0.0, 0.0, 180.0},   {0.0, -90.0, 0.0, -1.5},
  };
  for (const auto& [deg, min, sec, decimal] : cases) {
    SCOPED_TRACE(::testing::Message() << "dms_to_rad(" << deg << ", " << min << ", " << sec << ")");
    EXPECT_EQ(tempyx::dms_to_rad(deg, min, sec), tempyx::deg_to_rad(decimal));
  }
  // 12 deg 34' 56.7" is 12.582416666... deg.
  EXPECT_NEAR(tempyx::dms_to_rad(12.0, 34.0, 56.7), 0.2196045986911432, 1e-16);
}

TEST(Angles, VectorFormsMatchScalarFormsAndLeaveTheArgument) {
  // Seven elements do not fill whole packets of two or four doubles, so leftover elements are
  // compared along with any handled by vector code.
  const Eigen::VectorXd degrees = vec({0.0, 90.0, 180.0, -45.0, 1e-3, 1e300, -720.5});
  const Eigen::VectorXd radians = tempyx::deg_to_rad(degrees);
  ASSERT_EQ(radians.size(), degrees.size());
  for (Eigen::Index i = 0; i < degrees.size(); ++i) {
    EXPECT_EQ(bits(radians(i)), bits(tempyx::deg_to_rad(degrees(i)))) << "element " << i;
  }
  const Eigen::VectorXd back = tempyx::rad_to_deg(radians);
  ASSERT_EQ(back.size(), radians.size());
  for (Eigen::Index i = 0; i < radians.size(); ++i) {
    EXPECT_EQ(bits(back(i)), bits(tempyx::rad_to_deg(radians(i)))) << "element " << i;
  }
  // Checked after both conversions, so a function that wrote into its argument would be noticed.
  EXPECT_EQ(degrees(2), 180.0);
  EXPECT_EQ(radians(2), PI);

  EXPECT_EQ(tempyx::deg_to_rad(Eigen::VectorXd()).size(), 0);
  EXPECT_EQ(tempyx::rad_to_deg(Eigen::VectorXd()).size(), 0);
}

// ---------------------------------------------------------------------------------------------
// Stopwatch

TEST(StopwatchFormat, UnitFollowsElapsedSeconds) {
  // The unit changes at 0.001 s and at 1 s, and is picked from the time before rounding. The
  // scaled number then gets six significant digits, so 0.0123456789 s becomes 12.3457 ms, and very
  // small or large numbers switch to an exponent.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0 us"},
      {1e-12, "1e-06 us"},
      {2.5e-7, "0.25 us"},
      {999999.0 / 1e9, "999.999 us"},
      {1000000.0 / 1e9, "1 ms"},  // exactly 0.001 s from one million nanosecond ticks
      {0.001, "1 ms"},
      {0.25, "250 ms"},
      {0.0123456789, "12.3457 ms"},
      {999999999.0 / 1e9, "1000 ms"},  // six significant digits round up, the unit does not
      {1e9 / 1e9, "1 s"},
      {1.5, "1.5 s"},
      {123456.7, "123457 s"},
      {1234567.0, "1.23457e+06 s"},
  };
  for (const auto& [seconds, tail] : cases) {
    EXPECT_EQ(tempyx::format_elapsed(seconds), "Time elapsed: " + tail);
  }
}

TEST(Stopwatch, TocWithoutPrintWritesNothingAndNeverDecreases) {
  CoutCapture capture;
  tempyx::tic();
  double previous = tempyx::toc(false);
  EXPECT_GE(previous, 0.0);
  // All readings count from the one tic() above. Equal neighbours are allowed, because the clock
  // may not advance between two calls.
  for (int i = 0; i < 1000; ++i) {
    const double now = tempyx::toc(false);
    EXPECT_GE(now, previous);
    previous = now;
  }
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(capture.flushes(), 0);
}

TEST(Stopwatch, TocWithPrintWritesOneFlushedLineOfTheReturnedTime) {
  // Format flags left on std::cout by a caller do not change the line.
  const std::ios_base::fmtflags saved_flags = std::cout.flags();
  // Precision is stored apart from the format flags, so restoring the flags alone would leave
  // std::cout at two digits for later output.
  const std::streamsize saved_precision = std::cout.precision();
  std::cout << std::fixed << std::setprecision(2);

  std::string text;
  int flushes = 0;
  double before = 0.0;
  double elapsed = 0.0;
  double after = 0.0;
  {
    // The inner scope ends the capture before any check runs; text and flush count are copied out
    // because the buffer goes with it.
    CoutCapture capture;
    tempyx::tic();
    // The silent readings before and after bracket the printed one, since the time actually
    // printed cannot be known in advance.
    before = tempyx::toc(false);
    elapsed = tempyx::toc(true);
    after = tempyx::toc(false);
    text = capture.text();
    flushes = capture.flushes();
  }
  std::cout.flags(saved_flags);
  std::cout.precision(saved_precision);

  EXPECT_LE(before, elapsed);
  EXPECT_LE(elapsed, after);
  // The printed line must describe the very value returned; a second clock reading taken for the
  // output could differ from it.
  EXPECT_EQ(text, tempyx::format_elapsed(elapsed) + "\n");
  EXPECT_TRUE(std::regex_match(text, std::regex("Time elapsed: [0-9.e+-]+ (us|ms|s)\n"))) << text;
  EXPECT_GE(flushes, 1);
}

TEST(Stopwatch, TicMovesTheStartPointToNow) {
  // Sets an older start point first. If the second tic() had no effect, the elapsed time would
  // reach back to before clock_before and could exceed the bound.
  tempyx::tic();
  const double clock_before = steady_seconds_since_clock_zero();
  tempyx::tic();
  const double elapsed = tempyx::toc(false);
  const double clock_after = steady_seconds_since_clock_zero();
  EXPECT_GE(elapsed, 0.0);
  // The start point was read no earlier than clock_before and the end no later than clock_after.
  EXPECT_LE(elapsed, clock_after - clock_before + 1e-9);
}

// Runs in a freshly started copy of the test program, where no tic() has happened yet
// (under an emulator that cannot start a second program, a fork of this one,
// which ctest starts for this test alone).
#ifndef TEMPYX_DEATH_TEST_STYLE
#define TEMPYX_DEATH_TEST_STYLE "threadsafe"
#endif
TEST(StopwatchDeathTest, TocBeforeAnyTicMeasuresFromTheClockZero) {
  // Has to be set before EXPECT_EXIT, which reads the style when it starts the child process.
  GTEST_FLAG_SET(death_test_style, TEMPYX_DEATH_TEST_STYLE);
  // The child reports its verdict through the exit status, because a failed expectation inside it
  // would not be recorded in the parent. Status 0 means the reading lay between the two clock
  // values, as it does when the start point is the clock's zero.
  EXPECT_EXIT(
      {
        const double clock_before = steady_seconds_since_clock_zero();
        const double elapsed = tempyx::toc(false);
        const double clock_after = steady_seconds_since_clock_zero();
        std::exit(clock_before <= elapsed && elapsed <= clock_after ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
