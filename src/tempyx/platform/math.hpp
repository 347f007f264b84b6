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
// libmvec's sines and cosines of x[0 .. 3], for code compiled for AVX2
// (TEMPYX_FOR_CPU_AVX2) only: within 4 ulp.
TEMPYX_FOR_CPU_AVX2 TEMPYX_INLINE void libmvec_sin_cos4(const double* x, double* s, double* c) {
  const __m256d v = _mm256_loadu_pd(x);
  _mm256_storeu_pd(c, _ZGVdN4v_cos(v));
  _mm256_storeu_pd(s, _ZGVdN4v_sin(v));
}

// The same with small angles (0 < |x| <= 2^-4) from a Taylor series within
// 0.51 ulp instead (math.cpp), for code compiled for AVX2 only.
TEMPYX_FOR_CPU_AVX2 void refined_sin_cos4(const double (&x)[LANES], double (&s)[LANES],
                                          double (&c)[LANES]);
TEMPYX_FOR_CPU_AVX2 void refined_sin4(const double (&x)[LANES], double (&s)[LANES]);
TEMPYX_FOR_CPU_AVX2 void refined_cos4(const double (&x)[LANES], double (&c)[LANES]);

// VectorSines: the GNU C library's vector functions (libmvec, AVX2, within 4
// ulp), four angles a call, for code compiled for AVX2 only.  Broad angles
// take libmvec's values; the others take a Taylor series within 0.51 ulp
// where small (0 < |x| <= 2^-4: the frame chain's pole, equinox and nutation
// angles, and the precession angles within five centuries of J2000), which
// is several times cheaper.  One instant's angles go four to a call (a
// call's last group padded with its first angle), four instants' one angle
// to a call.
struct VectorSines {
  template <int BROAD, typename V, int N>
  TEMPYX_FOR_CPU_AVX2 static void sin_cos(const V (&x)[N], V (&s)[N], V (&c)[N]) {
    if constexpr (LANES_OF<V> == 1) {
      sin_cos_by_fours<0, BROAD, true>(x, s, c);
      sin_cos_by_fours<BROAD, N, false>(x, s, c);
    } else {
      for (int k = 0; k < N; ++k) {
        alignas(32) double angles[LANES];
        alignas(32) double sines[LANES];
        alignas(32) double cosines[LANES];
        std::memcpy(angles, &x[k], sizeof angles);
        if (k < BROAD) {
          libmvec_sin_cos4(angles, sines, cosines);
        } else {
          refined_sin_cos4(angles, sines, cosines);
        }
        std::memcpy(&s[k], sines, sizeof sines);
        std::memcpy(&c[k], cosines, sizeof cosines);
      }
    }
  }

  template <typename V>
  TEMPYX_FOR_CPU_AVX2 static void cos_sin(const V& a, const V& b, V& cos_a, V& sin_b) {
    alignas(32) double x[LANES];
    alignas(32) double y[LANES];
    for (int j = 0; j < LANES; ++j) {
      x[j] = lane(a, j % LANES_OF<V>);
      y[j] = lane(b, j % LANES_OF<V>);
    }
    alignas(32) double c[LANES];
    alignas(32) double s[LANES];
    refined_cos4(x, c);
    refined_sin4(y, s);
    for (int j = 0; j < LANES_OF<V>; ++j) {
      set_lane(cos_a, j, c[j]);
      set_lane(sin_b, j, s[j]);
    }
  }

 private:
  // Angles BEGIN .. END - 1 of one instant, four to a call.
  template <int BEGIN, int END, bool BROAD_ONES, int N>
  TEMPYX_FOR_CPU_AVX2 static void sin_cos_by_fours(const double (&x)[N], double (&s)[N],
                                                   double (&c)[N]) {
    for (int k = BEGIN; k < END; k += LANES) {
      alignas(32) double angles[LANES];
      alignas(32) double sines[LANES];
      alignas(32) double cosines[LANES];
      for (int j = 0; j < LANES; ++j) angles[j] = x[k + j < END ? k + j : k];
      if constexpr (BROAD_ONES) {
        libmvec_sin_cos4(angles, sines, cosines);
      } else {
        refined_sin_cos4(angles, sines, cosines);
      }
      for (int j = 0; j < LANES && k + j < END; ++j) {
        s[k + j] = sines[j];
        c[k + j] = cosines[j];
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
