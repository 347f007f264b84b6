#include "tempyx/frames/trig.hpp"

#include <cmath>

#ifdef TEMPYX_HAVE_LIBMVEC
#include <immintrin.h>

// The GNU C library's vector sine and cosine, four doubles at a time (AVX2).
extern "C" __m256d _ZGVdN4v_sin(__m256d x);
extern "C" __m256d _ZGVdN4v_cos(__m256d x);
#endif

namespace tempyx {

namespace detail {

void sin_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  for (int j = 0; j < TRIG_LANES; ++j) out[j] = std::sin(x[j]);
}

void cos_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  for (int j = 0; j < TRIG_LANES; ++j) out[j] = std::cos(x[j]);
}

#ifdef TEMPYX_HAVE_LIBMVEC
static_assert(TRIG_LANES == 4, "libmvec's AVX2 sine and cosine take four doubles");

// Chosen once per process by the CPU (GCC function multiversioning).
// External linkage, so that clang does not take the AVX2 versions for unused
// functions.
__attribute__((target("default"))) void sin_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                          double (&out)[TRIG_LANES]) {
  sin_lanes_portable(x, out);
}

__attribute__((target("default"))) void cos_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                          double (&out)[TRIG_LANES]) {
  cos_lanes_portable(x, out);
}

// Angles up to SMALL_ANGLE in magnitude (zero excepted) take their sine and
// cosine from the Taylor series below rather than from libmvec: several
// times cheaper, and within 0.51 ulp of the true value where libmvec allows
// itself 4 ulp.  The frame chain's pole, equinox and nutation angles are this
// small, and so are the precession angles within five centuries of J2000.
// Over |x| <= 2^-4 the first term left out is below 2^-65 of the result.  No
// fused multiply-adds, so the value is that of these operations on any AVX2
// CPU.
constexpr double SMALL_ANGLE = 0x1p-4;

// sin x = x + x (x^2 (-1/3! + x^2 (1/5! + x^2 (-1/7! + x^2 / 9!)))).
__attribute__((target("avx2"), always_inline)) inline __m256d sin_small(__m256d x) {
  const __m256d x2 = _mm256_mul_pd(x, x);
  __m256d p = _mm256_set1_pd(1.0 / 362880);
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 5040), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 120), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 6), _mm256_mul_pd(x2, p));
  return _mm256_add_pd(x, _mm256_mul_pd(x, _mm256_mul_pd(x2, p)));
}

// cos x = 1 + x^2 (-1/2! + x^2 (1/4! + x^2 (-1/6! + x^2 (1/8! - x^2 / 10!)))).
__attribute__((target("avx2"), always_inline)) inline __m256d cos_small(__m256d x) {
  const __m256d x2 = _mm256_mul_pd(x, x);
  __m256d p = _mm256_set1_pd(-1.0 / 3628800);
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 40320), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 720), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 24), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-0.5), _mm256_mul_pd(x2, p));
  return _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(x2, p));
}

// Lanes whose angle is small (0 < |x| <= SMALL_ANGLE; NaN is not), all ones.
__attribute__((target("avx2"), always_inline)) inline __m256d small_lanes(__m256d x) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  return _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_setzero_pd(), _CMP_GT_OQ),
                       _mm256_cmp_pd(magnitude, _mm256_set1_pd(SMALL_ANGLE), _CMP_LE_OQ));
}

// Each lane from series(x) where its angle is small, from libmvec elsewhere;
// libmvec is called only when some lane needs it.
template <__m256d (*Series)(__m256d), __m256d (*Libmvec)(__m256d)>
__attribute__((target("avx2"), always_inline)) inline void lanes_avx2(const double (&x)[TRIG_LANES],
                                                                      double (&out)[TRIG_LANES]) {
  const __m256d v = _mm256_loadu_pd(x);
  const __m256d small = small_lanes(v);
  const int mask = _mm256_movemask_pd(small);
  if (mask == 0) {
    _mm256_storeu_pd(out, Libmvec(v));
  } else if (mask == (1 << TRIG_LANES) - 1) {
    _mm256_storeu_pd(out, Series(v));
  } else {
    _mm256_storeu_pd(out, _mm256_blendv_pd(Libmvec(v), Series(v), small));
  }
}

__attribute__((target("avx2"))) void sin_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                       double (&out)[TRIG_LANES]) {
  lanes_avx2<sin_small, _ZGVdN4v_sin>(x, out);
}

__attribute__((target("avx2"))) void cos_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                       double (&out)[TRIG_LANES]) {
  lanes_avx2<cos_small, _ZGVdN4v_cos>(x, out);
}
#else
void sin_lanes_for_cpu(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  sin_lanes_portable(x, out);
}

void cos_lanes_for_cpu(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  cos_lanes_portable(x, out);
}
#endif

}  // namespace detail

void sin_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  detail::sin_lanes_for_cpu(x, out);
}

void cos_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  detail::cos_lanes_for_cpu(x, out);
}

double sin_of(double x) {
  const double lanes[TRIG_LANES] = {x, x, x, x};
  double out[TRIG_LANES];
  sin_lanes(lanes, out);
  return out[0];
}

double cos_of(double x) {
  const double lanes[TRIG_LANES] = {x, x, x, x};
  double out[TRIG_LANES];
  cos_lanes(lanes, out);
  return out[0];
}

}  // namespace tempyx
