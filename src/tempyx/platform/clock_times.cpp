/*
 * Splits four Julian dates into clock times in AVX2 registers. clock_times4 calls a function with
 * a version per CPU level; the base version, like the build without multiversioning, returns false
 * and leaves out untouched.
 */
#include "tempyx/platform/clock_times.hpp"

#if TEMPYX_MULTIVERSIONING
#include <immintrin.h>
#endif

namespace tempyx::platform {

#if TEMPYX_MULTIVERSIONING
static_assert(LANES == 4, "four doubles per AVX2 register");

// External linkage, so that clang does not take the AVX2 version for an
// unused function.
TEMPYX_FOR_CPU_DEFAULT bool clock_times4_for_cpu(const double (&)[LANES], ClockTimes4&) {
  return false;
}

TEMPYX_FOR_CPU_AVX2 bool clock_times4_for_cpu(const double (&jd)[LANES], ClockTimes4& out) {
  const __m256d x = _mm256_loadu_pd(jd);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d since_midnight =
      _mm256_add_pd(_mm256_sub_pd(x, _mm256_floor_pd(x)), _mm256_set1_pd(0.5));
  // Strictly less, so a sum of exactly 1 becomes 0 (midnight), not hour 24. A day part of 0.53125
  // gives 1.03125, then 0.03125: 2700 s, or 00:45.
  const __m256d before_next = _mm256_cmp_pd(since_midnight, one, _CMP_LT_OQ);
  const __m256d day_fraction =
      _mm256_blendv_pd(_mm256_sub_pd(since_midnight, one), since_midnight, before_next);
  __m256d s = _mm256_mul_pd(_mm256_set1_pd(86400.0), day_fraction);
  const __m128i hour =
      _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_div_pd(s, _mm256_set1_pd(3600.0))));
  // Each step works on the remainder of the one before, so the order hour, minute, second is
  // fixed.
  s = _mm256_sub_pd(s, _mm256_mul_pd(_mm256_set1_pd(3600.0), _mm256_cvtepi32_pd(hour)));
  const __m128i minute =
      _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_div_pd(s, _mm256_set1_pd(60.0))));
  s = _mm256_sub_pd(s, _mm256_mul_pd(_mm256_set1_pd(60.0), _mm256_cvtepi32_pd(minute)));
  const __m128i second = _mm256_cvttpd_epi32(s);
  const __m128i nanosecond = _mm256_cvttpd_epi32(
      _mm256_mul_pd(_mm256_sub_pd(s, _mm256_cvtepi32_pd(second)), _mm256_set1_pd(1e9)));
  // Unaligned stores, because int32_t arrays promise only four-byte alignment.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.hour), hour);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.minute), minute);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.second), second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.nanosecond), nanosecond);
  return true;
}

// Callers elsewhere need this plain wrapper: from another file they would bind to the base version
// alone.
bool clock_times4(const double (&jd)[LANES], ClockTimes4& out) {
  return clock_times4_for_cpu(jd, out);
}
#else
bool clock_times4(const double (&)[LANES], ClockTimes4&) { return false; }
#endif

}  // namespace tempyx::platform
