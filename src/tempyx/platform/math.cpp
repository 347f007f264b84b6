#include "tempyx/platform/math.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tempyx::platform {

namespace {

// The library's own sine and cosine (sin_cos_portable), in plain C++ for
// every machine.
//
// Reduction: x = k pi/2 + r, with k the integer nearest x 2/pi and |r| about
// pi/4 at most.  pi/2 is split into three parts of 33 significant bits and a
// rounded tail, so that k times a part is exact for |k| < 2^20, and r is
// carried as an unevaluated sum hi + lo of two doubles good to about 2^-100 of
// r: the result stays within an ulp even where x lies close to a multiple of
// pi/2.  Then the Taylor series of sin r to r^17 and of cos r to r^18 (on
// |r| <= pi/4 the first term left out is below 2^-62 of the result), and the
// quadrant k mod 4 picks which of the two, and its sign.  Only IEEE double
// additions and multiplications, rounded to nearest (the library is compiled
// without fused multiply-adds), so the bits are the same on every machine.
constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
constexpr double PI_OVER_2_PART1 = 0x1.921fb544p+0;
constexpr double PI_OVER_2_PART2 = 0x1.0b4611a6p-34;
constexpr double PI_OVER_2_PART3 = 0x1.3198a2ep-69;
constexpr double PI_OVER_2_TAIL = 0x1.b839a252049c1p-104;
// Adding 1.5 * 2^52 to a double below 2^51 in magnitude rounds it to an
// integer, which the sum holds in the low bits of its significand.
constexpr double ROUND_TO_INTEGER = 0x1.8p52;
// Angles reduced here: 0 < |x| <= 2^20, so |k| < 2^20.  Zeros, larger
// angles, infinities and NaN go to std::sin and std::cos.
constexpr double REDUCED_LIMIT = 0x1p20;

// Two Lanes4 side by side, operated on together.
struct LanePair {
  Lanes4 first;
  Lanes4 second;
};

#define TEMPYX_LANE_PAIR_OPERATOR(op)                                        \
  TEMPYX_INLINE LanePair operator op(const LanePair& a, const LanePair& b) { \
    return {a.first op b.first, a.second op b.second};                       \
  }                                                                          \
  TEMPYX_INLINE LanePair operator op(const LanePair& a, double b) {          \
    return {a.first op b, a.second op b};                                    \
  }                                                                          \
  TEMPYX_INLINE LanePair operator op(double a, const LanePair& b) {          \
    return {a op b.first, a op b.second};                                    \
  }
TEMPYX_LANE_PAIR_OPERATOR(+)
TEMPYX_LANE_PAIR_OPERATOR(-)
TEMPYX_LANE_PAIR_OPERATOR(*)
#undef TEMPYX_LANE_PAIR_OPERATOR

TEMPYX_INLINE LanePair operator-(const LanePair& a) { return {-a.first, -a.second}; }

// |x| lane by lane.
TEMPYX_INLINE void absolute(double x, double& out) { out = std::fabs(x); }

TEMPYX_INLINE void absolute(const Lanes4& x, Lanes4& out) {
  out = x;
  for (int j = 0; j < LANES; ++j) out[j] = std::fabs(x[j]);
}

TEMPYX_INLINE void absolute(const LanePair& x, LanePair& out) {
  absolute(x.first, out.first);
  absolute(x.second, out.second);
}

// s + e = a + b exactly, s the rounded sum (Knuth's two-sum).
template <typename V>
TEMPYX_INLINE void two_sum(const V& a, const V& b, V& s, V& e) {
  s = a + b;
  const V b_part = s - a;
  e = (a - (s - b_part)) + (b - b_part);
}

// sin(r + lo) - r, less r's own contribution: r^3 (-1/3! + r^2/5! - ...)
// to r^17, plus lo cos r to first order.
template <typename V>
TEMPYX_INLINE void sine_of_reduced(const V& r, const V& lo, V& out) {
  const V z = r * r;
  V p = -1.0 / 1307674368000 + z * (1.0 / 355687428096000);  // -1/15! + z/17!
  p = 1.0 / 6227020800 + z * p;
  p = -1.0 / 39916800 + z * p;
  p = 1.0 / 362880 + z * p;
  p = -1.0 / 5040 + z * p;
  p = 1.0 / 120 + z * p;
  p = -1.0 / 6 + z * p;
  out = r + (r * z * p + lo * (1.0 - 0.5 * z));
}

// cos(r + lo): 1 - r^2/2 + r^4 (1/4! - r^2/6! + ...) to r^18, less lo sin r
// to first order; 1 - r^2/2 is formed with its rounding error carried.
template <typename V>
TEMPYX_INLINE void cosine_of_reduced(const V& r, const V& lo, V& out) {
  const V z = r * r;
  V p = 1.0 / 20922789888000 + z * (-1.0 / 6402373705728000);  // 1/16! - z/18!
  p = -1.0 / 87178291200 + z * p;
  p = 1.0 / 479001600 + z * p;
  p = -1.0 / 3628800 + z * p;
  p = 1.0 / 40320 + z * p;
  p = -1.0 / 720 + z * p;
  p = 1.0 / 24 + z * p;
  const V half_z = 0.5 * z;
  const V w = 1.0 - half_z;
  out = w + (((1.0 - w) - half_z) + (z * z * p - r * lo));
}

// sin x and cos x from sin r and cos r in quadrant k mod 4:
//   q = 0: sin x = sin r, cos x = cos r;   q = 1: cos r, -sin r;
//   q = 2: -sin r, -cos r;                 q = 3: -cos r, sin r.
// With f = k/4 less the integer nearest it (0, 1/4, +-1/2, -1/4 for q = 0,
// 1, 2, 3), a = 1 - 4|f| and b = 16 f (1/2 - |f|) are 1, 0, -1, 0 and
// 0, 1, 0, -1: sin x = a sin r + b cos r and cos x = a cos r - b sin r,
// where one product is +-0 and the other exact.  Plain arithmetic, so the
// compiler can take several lanes per vector operation.
template <typename V>
TEMPYX_INLINE void sin_cos_lanes(const V& x, V& s, V& c) {
  const V k = (x * TWO_OVER_PI + ROUND_TO_INTEGER) - ROUND_TO_INTEGER;
  // x - k PART1 and every k PART are exact; the two-sums keep what the
  // subtractions round off.
  const V y = x - k * PI_OVER_2_PART1;
  V r1, e1, r2, e2;
  two_sum(y, -(k * PI_OVER_2_PART2), r1, e1);
  two_sum(r1, -(k * PI_OVER_2_PART3), r2, e2);
  const V tail = (e1 + e2) - k * PI_OVER_2_TAIL;
  const V r = r2 + tail;
  const V lo = (r2 - r) + tail;
  V sin_r, cos_r;
  sine_of_reduced(r, lo, sin_r);
  cosine_of_reduced(r, lo, cos_r);
  const V quarter = 0.25 * k;
  const V f = quarter - ((quarter + ROUND_TO_INTEGER) - ROUND_TO_INTEGER);
  V magnitude;
  absolute(f, magnitude);
  const V a = 1.0 - 4.0 * magnitude;
  const V b = 16.0 * f * (0.5 - magnitude);
  s = a * sin_r + b * cos_r;
  c = a * cos_r - b * sin_r;
}

// Eight angles at once, in two Lanes4 whose long chains of operations
// interleave.
constexpr int BLOCK = 2 * LANES;

void sin_cos_block(const double* x, double* s, double* c) {
  LanePair angles;
  std::memcpy(&angles, x, sizeof angles);
  LanePair sines, cosines;
  sin_cos_lanes(angles, sines, cosines);
  std::memcpy(s, &sines, sizeof sines);
  std::memcpy(c, &cosines, sizeof cosines);
}

}  // namespace

void sin_cos_portable(const double* x, double* s, double* c, int count) {
  int begin = 0;
  for (; begin + BLOCK <= count; begin += BLOCK) sin_cos_block(x + begin, s + begin, c + begin);
  if (begin + LANES <= count) {
    Lanes4 angles, sines, cosines;
    std::memcpy(&angles, x + begin, sizeof angles);
    sin_cos_lanes(angles, sines, cosines);
    std::memcpy(s + begin, &sines, sizeof sines);
    std::memcpy(c + begin, &cosines, sizeof cosines);
    begin += LANES;
  }
  for (; begin < count; ++begin) sin_cos_lanes(x[begin], s[begin], c[begin]);
  for (int j = 0; j < count; ++j) {
    const double magnitude = std::fabs(x[j]);
    if (!(magnitude > 0 && magnitude <= REDUCED_LIMIT)) {
      s[j] = std::sin(x[j]);
      c[j] = std::cos(x[j]);
    }
  }
}

#ifdef TEMPYX_HAVE_LIBMVEC
static_assert(LANES == 4, "libmvec's AVX2 sine and cosine take four doubles");
#endif

namespace {

// {sin x, cos x} by the library's own form.
std::array<double, 2> own_sin_cos(double x) {
  std::array<double, 2> out;
  sin_cos_portable(&x, &out[0], &out[1], 1);
  return out;
}

}  // namespace

#ifdef TEMPYX_HAVE_LIBMVEC
TEMPYX_FOR_CPU_DEFAULT
#endif
double sin_of_for_cpu(double x) { return own_sin_cos(x)[0]; }

#ifdef TEMPYX_HAVE_LIBMVEC
TEMPYX_FOR_CPU_DEFAULT
#endif
double cos_of_for_cpu(double x) { return own_sin_cos(x)[1]; }

#ifdef TEMPYX_HAVE_LIBMVEC
TEMPYX_FOR_CPU_AVX2 double sin_of_for_cpu(double x) {
  return _mm256_cvtsd_f64(vector_sines::refined_sin(_mm256_set1_pd(x)));
}

TEMPYX_FOR_CPU_AVX2 double cos_of_for_cpu(double x) {
  return _mm256_cvtsd_f64(vector_sines::refined_cos(_mm256_set1_pd(x)));
}
#endif

// External linkage, so that clang does not take the AVX2 version for an
// unused function.
TEMPYX_FOR_EACH_CPU(void, sin_cos4_for_cpu,
                    (const double (&x)[LANES], double (&s)[LANES], double (&c)[LANES]), {
                      Lanes4 angles[1];
                      Lanes4 sines[1];
                      Lanes4 cosines[1];
                      std::memcpy(angles, x, sizeof angles);
                      Sines::template sin_cos<0>(angles, sines, cosines);
                      std::memcpy(s, sines, sizeof sines);
                      std::memcpy(c, cosines, sizeof cosines);
                    })

void sin_cos4(const double (&x)[LANES], double (&s)[LANES], double (&c)[LANES]) {
  sin_cos4_for_cpu(x, s, c);
}

double sin_of(double x) { return sin_of_for_cpu(x); }

double cos_of(double x) { return cos_of_for_cpu(x); }

}  // namespace tempyx::platform
