#include "tempyx/platform/math.hpp"

#include <cmath>

namespace tempyx::platform {

void sin4_portable(const double (&x)[LANES], double (&out)[LANES]) {
  for (int j = 0; j < LANES; ++j) out[j] = std::sin(x[j]);
}

void cos4_portable(const double (&x)[LANES], double (&out)[LANES]) {
  for (int j = 0; j < LANES; ++j) out[j] = std::cos(x[j]);
}

#ifdef TEMPYX_HAVE_LIBMVEC
static_assert(LANES == 4, "libmvec's AVX2 sine and cosine take four doubles");

// Chosen once per process by the CPU (function multiversioning).
// External linkage, so that clang does not take the AVX2 versions for unused
// functions.
TEMPYX_FOR_CPU_DEFAULT void sin4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) {
  sin4_portable(x, out);
}

TEMPYX_FOR_CPU_DEFAULT void cos4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) {
  cos4_portable(x, out);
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
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d sin_small(__m256d x) {
  const __m256d x2 = _mm256_mul_pd(x, x);
  __m256d p = _mm256_set1_pd(1.0 / 362880);
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 5040), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 120), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 6), _mm256_mul_pd(x2, p));
  return _mm256_add_pd(x, _mm256_mul_pd(x, _mm256_mul_pd(x2, p)));
}

// cos x = 1 + x^2 (-1/2! + x^2 (1/4! + x^2 (-1/6! + x^2 (1/8! - x^2 / 10!)))).
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d cos_small(__m256d x) {
  const __m256d x2 = _mm256_mul_pd(x, x);
  __m256d p = _mm256_set1_pd(-1.0 / 3628800);
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 40320), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-1.0 / 720), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(1.0 / 24), _mm256_mul_pd(x2, p));
  p = _mm256_add_pd(_mm256_set1_pd(-0.5), _mm256_mul_pd(x2, p));
  return _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(x2, p));
}

// Lanes whose angle is small (0 < |x| <= SMALL_ANGLE; NaN is not), all ones.
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d small_lanes(__m256d x) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  return _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_setzero_pd(), _CMP_GT_OQ),
                       _mm256_cmp_pd(magnitude, _mm256_set1_pd(SMALL_ANGLE), _CMP_LE_OQ));
}

// Each lane from series(x) where its angle is small, from libmvec elsewhere;
// libmvec is called only when some lane needs it.
template <__m256d (*Series)(__m256d), __m256d (*Libmvec)(__m256d)>
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE void lanes_avx2(const double (&x)[LANES], double (&out)[LANES]) {
  const __m256d v = _mm256_loadu_pd(x);
  const __m256d small = small_lanes(v);
  const int mask = _mm256_movemask_pd(small);
  if (mask == 0) {
    _mm256_storeu_pd(out, Libmvec(v));
  } else if (mask == (1 << LANES) - 1) {
    _mm256_storeu_pd(out, Series(v));
  } else {
    _mm256_storeu_pd(out, _mm256_blendv_pd(Libmvec(v), Series(v), small));
  }
}

TEMPYX_FOR_CPU_AVX2 void sin4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) {
  lanes_avx2<sin_small, _ZGVdN4v_sin>(x, out);
}

TEMPYX_FOR_CPU_AVX2 void cos4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) {
  lanes_avx2<cos_small, _ZGVdN4v_cos>(x, out);
}
#else
void sin4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) { sin4_portable(x, out); }

void cos4_for_cpu(const double (&x)[LANES], double (&out)[LANES]) { cos4_portable(x, out); }
#endif

void sin4(const double (&x)[LANES], double (&out)[LANES]) { sin4_for_cpu(x, out); }

void cos4(const double (&x)[LANES], double (&out)[LANES]) { cos4_for_cpu(x, out); }

}  // namespace tempyx::platform
