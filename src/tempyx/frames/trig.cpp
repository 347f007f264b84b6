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

__attribute__((target("avx2"))) void sin_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                       double (&out)[TRIG_LANES]) {
  _mm256_storeu_pd(out, _ZGVdN4v_sin(_mm256_loadu_pd(x)));
}

__attribute__((target("avx2"))) void cos_lanes_for_cpu(const double (&x)[TRIG_LANES],
                                                       double (&out)[TRIG_LANES]) {
  _mm256_storeu_pd(out, _ZGVdN4v_cos(_mm256_loadu_pd(x)));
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
