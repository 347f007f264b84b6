#pragma once

// Sines and cosines four angles at a time, for the library's own sources.
//
// Where the build has the GNU C library's vector functions (libmvec, x86-64
// with multiversioning: TEMPYX_HAVE_LIBMVEC) and the CPU has AVX2, the four
// come from one call to them (within 4 ulp), except small angles
// (0 < |x| <= 2^-4), which take a Taylor series within 0.51 ulp; everywhere
// else from the library's own sine and cosine in plain C++
// (sin_cos_portable, within an ulp).  A lane's value depends on its own angle
// alone, so an angle gets the same value in any lane and in any call.  No
// heap allocation.

#include <cmath>

#include "tempyx/platform/lanes.hpp"

#ifdef TEMPYX_HAVE_LIBMVEC
#if !TEMPYX_MULTIVERSIONING
#error "libmvec is used only where its AVX2 functions can be chosen at run time"
#endif
#include <immintrin.h>

// The GNU C library's vector sine and cosine, four doubles at a time (AVX2),
// declared for AVX2 callers (clang refuses a 256-bit vector argument across
// a call unless both sides have AVX).
extern "C" TEMPYX_FOR_CPU_AVX2 __m256d _ZGVdN4v_sin(__m256d x);
extern "C" TEMPYX_FOR_CPU_AVX2 __m256d _ZGVdN4v_cos(__m256d x);
#endif

namespace tempyx::platform {

// Whether the C library's pow is known to stay within 0.54 ulp of the exact
// power in round-to-nearest: the GNU C library's documented bound, which
// makes the correctly rounded cube pow's value wherever the exact cube is not
// within 0.04 ulp of a rounding midpoint (frames/cube.hpp).  Other C
// libraries (Windows', macOS's) promise less, and their pow is taken as it is.
#if defined(__GLIBC__)
constexpr bool POW_WITHIN_054_ULP = true;
#else
constexpr bool POW_WITHIN_054_ULP = false;
#endif

// out[j] = sin(x[j]) or cos(x[j]), x in radians, by the form chosen for this
// CPU (see above).
void sin4(const double (&x)[LANES], double (&out)[LANES]);
void cos4(const double (&x)[LANES], double (&out)[LANES]);

// Both at once: s as sin4 gives it, c as cos4 does.
void sin_cos4(const double (&x)[LANES], double (&s)[LANES], double (&c)[LANES]);

// The cosines of a as cos4 gives them and the sines of b as sin4 does, in one
// call (the plain form takes the eight angles together).
void cos_sin4(const double (&a)[LANES], const double (&b)[LANES], double (&cos_a)[LANES],
              double (&sin_b)[LANES]);

// s[j] = sin(x[j]) and c[j] = cos(x[j]) for j < count, x in radians, by the
// library's own plain C++ form: within an ulp of the true values for
// 0 < |x| <= 2^20, and std::sin and std::cos elsewhere (zeros, larger
// angles, infinities, NaN).  A value depends on its own angle alone, and its
// bits are the same on every machine.  x may not overlap s or c.
void sin_cos_portable(const double* x, double* s, double* c, int count);

// sin_cos_portable's sines or cosines of four angles: the form of every CPU
// and build without the vector functions, callable on any.
void sin4_portable(const double (&x)[LANES], double (&out)[LANES]);
void cos_sin4_portable(const double (&a)[LANES], const double (&b)[LANES], double (&cos_a)[LANES],
                       double (&sin_b)[LANES]);
void cos4_portable(const double (&x)[LANES], double (&out)[LANES]);

// Whether the build's target has fused multiply-adds in hardware (aarch64,
// x86-64 built for FMA): then std::fma is one instruction.
#if defined(__FP_FAST_FMA) || defined(FP_FAST_FMA)
constexpr bool HARDWARE_FMA = true;
#else
constexpr bool HARDWARE_FMA = false;
#endif

// a * b = p + e exactly, p the rounded product, for |a|, |b| and |a b| well
// inside the normal range (no overflow, and e not subnormal).  With Fused,
// e from one fused multiply-add (std::fma, for code compiled for a CPU that
// has it); else from Dekker's split of each factor into two halves of 26
// bits, in plain arithmetic (the library is compiled without contraction).
template <bool Fused>
TEMPYX_INLINE void two_product(double a, double b, double& p, double& e) {
  p = a * b;
  if constexpr (Fused) {
    e = std::fma(a, b, -p);
  } else {
    constexpr double SPLITTER = 134217729.0;  // 2^27 + 1
    const double ca = SPLITTER * a;
    const double a_high = ca - (ca - a);
    const double a_low = a - a_high;
    const double cb = SPLITTER * b;
    const double b_high = cb - (cb - b);
    const double b_low = b - b_high;
    e = ((a_high * b_high - p) + a_high * b_low + a_low * b_high) + a_low * b_low;
  }
}

#ifdef TEMPYX_HAVE_LIBMVEC
// libmvec's cosines and sines of x[0 .. 3] into c and s, for code compiled
// for AVX2 (TEMPYX_FOR_CPU_AVX2) only.
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE void libmvec_cos_sin4(const double* x, double* c, double* s) {
  const __m256d v = _mm256_loadu_pd(x);
  _mm256_storeu_pd(c, _ZGVdN4v_cos(v));
  _mm256_storeu_pd(s, _ZGVdN4v_sin(v));
}
#endif

}  // namespace tempyx::platform
