#pragma once

// Sines and cosines for the library's own sources, and the exact products
// and powers that its bit-for-bit guarantees rest on.
//
// Two sources of sines and cosines, on which the kernels are instantiated:
// the library's own in plain C++ (PortableSines: sin_cos_portable, within an
// ulp, the same bits on every machine), and, where the build has the GNU C
// library's vector functions (libmvec, x86-64 with multiversioning:
// TEMPYX_HAVE_LIBMVEC), libmvec's for CPUs with AVX2 (VectorSines, within 4
// ulp, small angles from a Taylor series within 0.51 ulp).  A lane's value
// depends on its own angle alone, so an angle gets the same value in any
// lane and in any call of one source.  No heap allocation.

#include <cmath>
#include <cstring>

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

// s[j] = sin(x[j]) and c[j] = cos(x[j]) for j < count, x in radians, by the
// library's own plain C++ form: within an ulp of the true values for
// 0 < |x| <= 2^20, and std::sin and std::cos elsewhere (zeros, larger
// angles, infinities, NaN).  A value depends on its own angle alone, and its
// bits are the same on every machine.  x may not overlap s or c.
void sin_cos_portable(const double* x, double* s, double* c, int count);

// sin x and cos x, x in radians, by the form chosen for this CPU: the
// vector library's with its small-angle series (VectorSines) on CPUs with
// AVX2 where the build has it, the library's own (PortableSines) elsewhere.
// The same value as the chosen source gives the angle in any lane of any
// call.
double sin_of(double x);
double cos_of(double x);

// s[j] = sin_of(x[j]) and c[j] = cos_of(x[j]) for the LANES angles of x, in
// one call.
void sin_cos4(const double (&x)[LANES], double (&s)[LANES], double (&c)[LANES]);

// The sources of sines and cosines that the kernels are instantiated on, for
// one instant (V = double) or LANES (V = Lanes4); a lane's value depends on
// its own angle alone.
//
//   sin_cos<BROAD>(x, s, c)   s[k] = sin x[k], c[k] = cos x[k] for the N
//                             angles of x; the first BROAD of them are broad
//                             (unreduced, seldom small: the nutation's
//                             Delaunay arguments), the others any angle
//   cos_sin(a, b, ca, sb)     ca = cos a, sb = sin b
//
// PortableSines: sin_cos_portable for every angle, all of a call's angles at
// once.
struct PortableSines {
  template <int BROAD, typename V, int N>
  static TEMPYX_INLINE void sin_cos(const V (&x)[N], V (&s)[N], V (&c)[N]) {
    constexpr int COUNT = N * LANES_OF<V>;
    double angles[COUNT];
    double sines[COUNT];
    double cosines[COUNT];
    std::memcpy(angles, x, sizeof angles);
    sin_cos_portable(angles, sines, cosines, COUNT);
    std::memcpy(s, sines, sizeof sines);
    std::memcpy(c, cosines, sizeof cosines);
  }

  template <typename V>
  static TEMPYX_INLINE void cos_sin(const V& a, const V& b, V& cos_a, V& sin_b) {
    const V x[2] = {a, b};
    V s[2];
    V c[2];
    sin_cos<0>(x, s, c);
    cos_a = c[0];
    sin_b = s[1];
  }
};

#ifdef TEMPYX_HAVE_LIBMVEC
namespace vector_sines {

// Angles up to SMALL_ANGLE in magnitude (zero excepted) take their sine and
// cosine from the Taylor series below rather than from libmvec: several
// times cheaper, and within 0.51 ulp of the true value where libmvec allows
// itself 4 ulp.  The frame chain's pole, equinox and nutation angles are this
// small, and so are the precession angles within five centuries of J2000.
// Over |x| <= 2^-4 the first term left out is below 2^-65 of the result.  No
// fused multiply-adds, so the value is that of these operations on any AVX2
// CPU.  For code compiled for AVX2 (TEMPYX_FOR_CPU_AVX2) only.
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

// Each lane from Series where its angle is small (0 < |x| <= SMALL_ANGLE;
// NaN is not), from libmvec elsewhere; libmvec is called only when some lane
// needs it.
template <__m256d (*Series)(__m256d), __m256d (*Libmvec)(__m256d)>
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d refined(__m256d x) {
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d small =
      _mm256_and_pd(_mm256_cmp_pd(magnitude, _mm256_setzero_pd(), _CMP_GT_OQ),
                    _mm256_cmp_pd(magnitude, _mm256_set1_pd(SMALL_ANGLE), _CMP_LE_OQ));
  const int mask = _mm256_movemask_pd(small);
  if (mask == 0) return Libmvec(x);
  if (mask == (1 << LANES) - 1) return Series(x);
  return _mm256_blendv_pd(Libmvec(x), Series(x), small);
}

TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d refined_sin(__m256d x) {
  return refined<sin_small, _ZGVdN4v_sin>(x);
}

TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE __m256d refined_cos(__m256d x) {
  return refined<cos_small, _ZGVdN4v_cos>(x);
}

// Sines and cosines of the four lanes of x: libmvec's alone (BROAD) or
// refined.
template <bool BROAD>
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE void sin_cos(__m256d x, __m256d& s, __m256d& c) {
  if constexpr (BROAD) {
    c = _ZGVdN4v_cos(x);
    s = _ZGVdN4v_sin(x);
  } else {
    s = refined_sin(x);
    c = refined_cos(x);
  }
}

}  // namespace vector_sines

// VectorSines: the GNU C library's vector functions (libmvec, AVX2, within 4
// ulp), four angles a call, for code compiled for AVX2 only.  Broad angles
// take libmvec's values; the others take a Taylor series within 0.51 ulp
// where small (vector_sines::SMALL_ANGLE).  One instant's angles go four to a
// call (a call's last group padded with its first angle), four instants' one
// angle to a call.
struct VectorSines {
  template <int BROAD, typename V, int N>
  TEMPYX_FOR_CPU_AVX2 static void sin_cos(const V (&x)[N], V (&s)[N], V (&c)[N]) {
    if constexpr (LANES_OF<V> == 1) {
      by_fours<0, BROAD, true>(x, s, c);
      by_fours<BROAD, N, false>(x, s, c);
    } else {
      for (int k = 0; k < N; ++k) {
        __m256d sines;
        __m256d cosines;
        if (k < BROAD) {
          vector_sines::sin_cos<true>(x[k], sines, cosines);
        } else {
          vector_sines::sin_cos<false>(x[k], sines, cosines);
        }
        s[k] = sines;
        c[k] = cosines;
      }
    }
  }

  template <typename V>
  TEMPYX_FOR_CPU_AVX2 static void cos_sin(const V& a, const V& b, V& cos_a, V& sin_b) {
    if constexpr (LANES_OF<V> == 1) {
      cos_a = _mm256_cvtsd_f64(vector_sines::refined_cos(_mm256_set1_pd(a)));
      sin_b = _mm256_cvtsd_f64(vector_sines::refined_sin(_mm256_set1_pd(b)));
    } else {
      cos_a = vector_sines::refined_cos(a);
      sin_b = vector_sines::refined_sin(b);
    }
  }

 private:
  // Angles BEGIN .. END - 1 of one instant, four to a call.
  template <int BEGIN, int END, bool BROAD, int N>
  TEMPYX_FOR_CPU_AVX2 static void by_fours(const double (&x)[N], double (&s)[N], double (&c)[N]) {
    for (int k = BEGIN; k < END; k += LANES) {
      const auto angle = [&](int j) { return x[k + j < END ? k + j : k]; };
      __m256d sines;
      __m256d cosines;
      vector_sines::sin_cos<BROAD>(_mm256_setr_pd(angle(0), angle(1), angle(2), angle(3)), sines,
                                   cosines);
      alignas(32) double sine[LANES];
      alignas(32) double cosine[LANES];
      _mm256_store_pd(sine, sines);
      _mm256_store_pd(cosine, cosines);
      for (int j = 0; j < LANES && k + j < END; ++j) {
        s[k + j] = sine[j];
        c[k + j] = cosine[j];
      }
    }
  }
};
#endif

// The source of sines and cosines of the AVX2 forms that the platform
// chooses among by CPU (TEMPYX_FOR_EACH_CPU).
#ifdef TEMPYX_HAVE_LIBMVEC
using Avx2Sines = VectorSines;
#else
using Avx2Sines = PortableSines;
#endif

// TEMPYX_FOR_EACH_CPU(result, name, (parameters), body...) defines the
// function `name` once for each form that the platform chooses among by CPU,
// its body seeing that form's source of sines and cosines as the type
// `Sines`: where the platform multiversions, a version for the base x86-64
// level with PortableSines and one for AVX2 with Avx2Sines, chosen once per
// process (called from its own file only: a caller in another file would
// bind to the base version alone); elsewhere one definition with
// PortableSines.  The kernels a body calls are inlined into it
// (TEMPYX_INLINE), and so compiled for its CPU level.
#if TEMPYX_MULTIVERSIONING
#define TEMPYX_FOR_EACH_CPU(result, name, parameters, ...) \
  TEMPYX_FOR_CPU_DEFAULT result name parameters {          \
    using Sines = ::tempyx::platform::PortableSines;       \
    __VA_ARGS__                                            \
  }                                                        \
  TEMPYX_FOR_CPU_AVX2 result name parameters {             \
    using Sines = ::tempyx::platform::Avx2Sines;           \
    __VA_ARGS__                                            \
  }
#else
#define TEMPYX_FOR_EACH_CPU(result, name, parameters, ...) \
  result name parameters {                                 \
    using Sines = ::tempyx::platform::PortableSines;       \
    __VA_ARGS__                                            \
  }
#endif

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

}  // namespace tempyx::platform
