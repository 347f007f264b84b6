#pragma once

// The platform's vector lanes and code-generation attributes, for the
// library's own sources (not part of the native API).  Everything that
// depends on the compiler, the CPU family or the object format is decided
// here; the code above uses these names and never tests a platform itself.
//
//   TEMPYX_INLINE               force inlining (GCC/clang, MSVC), plain inline elsewhere
//   TEMPYX_MULTIVERSIONING      1 where functions can be compiled for several x86
//                               CPU levels and chosen once per process by the CPU
//                               (GCC/clang on x86-64 ELF: needs the loader's ifunc)
//   TEMPYX_KERNEL               one definition compiled for AVX2 and for the base
//                               x86-64 level, chosen by the CPU (nothing elsewhere)
//   TEMPYX_KERNEL_FMA           the same for the fused multiply-add level
//   TEMPYX_FOR_CPU_DEFAULT,     the base and AVX2 (or FMA) versions of a function
//   TEMPYX_FOR_CPU_AVX2,        defined twice under one name (only with
//   TEMPYX_FOR_CPU_FMA          multiversioning)
//   LANES                       the lane count: instants computed together
//   Lanes4                      LANES doubles, one instant each, with lane-wise
//                               + - * / and unary -: the GCC/clang vector
//                               extension where present, else four plain doubles
//   Int32Lanes                  LANES int32 values, one instant each
//   lane, set_lane              one lane's value of a double or a Lanes4 (a double
//                               has one lane), so that a template computes one
//                               instant or LANES with the same code
//   floor, truncate_to_int32,   lane-wise std::floor, conversion toward zero to
//   to_double, select_less,     int32 and back, a < b ? x : y, and the lanes
//   finite_nonzero              whose values are all finite and not zero
//   SeriesLanes, SERIES_LANES   the lanes a long evaluation takes per pass: Lanes4
//                               with the vector extension, else two plain doubles
//   TEMPYX_UNROLLED_SERIES      1 where the nutation series is unrolled over its
//                               plan at compile time (GCC/clang); 0 where it loops
//                               over the plan (MSVC, whose optimiser took 56
//                               minutes and 2.5 GB over the unrolled form at /O2)
//
// TEMPYX_PORTABLE (a build option) takes the plain C++17 form of everything
// on any compiler: no multiversioning, no vector extension.  Each lane of a
// Lanes4 operation rounds exactly as the scalar operation on that lane (IEEE
// arithmetic, and the library is compiled without contraction into fused
// multiply-adds), so a value computed four at a time equals the value
// computed alone, bit for bit, on every form.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#ifndef TEMPYX_UNROLLED_SERIES  // may be given (0) to try the loops with GCC or clang
#if defined(__GNUC__) || defined(__clang__)
#define TEMPYX_UNROLLED_SERIES 1
#else
#define TEMPYX_UNROLLED_SERIES 0
#endif
#endif

#if defined(__GNUC__) || defined(__clang__)
#define TEMPYX_INLINE __attribute__((always_inline)) inline
#elif defined(_MSC_VER)
#define TEMPYX_INLINE __forceinline
#else
#define TEMPYX_INLINE inline
#endif

#if !defined(TEMPYX_PORTABLE) && defined(__x86_64__) && defined(__ELF__) && \
    (defined(__GNUC__) || defined(__clang__))
#define TEMPYX_MULTIVERSIONING 1
#define TEMPYX_KERNEL __attribute__((target_clones("avx2", "default")))
#define TEMPYX_KERNEL_FMA __attribute__((target_clones("fma", "default")))
#define TEMPYX_FOR_CPU_DEFAULT __attribute__((target("default")))
#define TEMPYX_FOR_CPU_AVX2 __attribute__((target("avx2")))
#define TEMPYX_FOR_CPU_FMA __attribute__((target("fma")))
#else
#define TEMPYX_MULTIVERSIONING 0
#define TEMPYX_KERNEL
#define TEMPYX_KERNEL_FMA
#endif

#if !defined(TEMPYX_PORTABLE) && (defined(__GNUC__) || defined(__clang__))
#define TEMPYX_VECTOR_EXTENSION 1
#else
#define TEMPYX_VECTOR_EXTENSION 0
#endif

namespace tempyx::platform {

constexpr int LANES = 4;

// Doubles with lane-wise + - * / and unary -, in plain C++: each lane's
// operation is the scalar one.
template <int N>
struct PlainLanes {
  double lane[N];
  double& operator[](int j) { return lane[j]; }
  const double& operator[](int j) const { return lane[j]; }
};

// A loop over the lanes for four, the lanes written out for fewer: the forms
// that GCC 12 takes into two-double vector operations (SSE2, NEON) in the
// library's kernels, measured; the values are the same either way.
template <int N, typename Op, int... J>
TEMPYX_INLINE PlainLanes<N> lanewise(const PlainLanes<N>& a, const PlainLanes<N>& b, Op op,
                                     std::integer_sequence<int, J...>) {
  PlainLanes<N> r;
  if constexpr (N >= 4) {
    for (int j = 0; j < N; ++j) r.lane[j] = op(a.lane[j], b.lane[j]);
  } else {
    ((r.lane[J] = op(a.lane[J], b.lane[J])), ...);
  }
  return r;
}

template <int N, typename Op>
TEMPYX_INLINE PlainLanes<N> lanewise(const PlainLanes<N>& a, const PlainLanes<N>& b, Op op) {
  return lanewise(a, b, op, std::make_integer_sequence<int, N>());
}

template <int N>
TEMPYX_INLINE PlainLanes<N> broadcast(double x) {
  PlainLanes<N> r;
  for (int j = 0; j < N; ++j) r.lane[j] = x;
  return r;
}

#define TEMPYX_PLAIN_LANES_OPERATOR(op)                                                     \
  template <int N>                                                                          \
  TEMPYX_INLINE PlainLanes<N> operator op(const PlainLanes<N>& a, const PlainLanes<N>& b) { \
    return lanewise(a, b, [](double x, double y) { return x op y; });                       \
  }                                                                                         \
  template <int N>                                                                          \
  TEMPYX_INLINE PlainLanes<N> operator op(const PlainLanes<N>& a, double b) {               \
    return a op broadcast<N>(b);                                                            \
  }                                                                                         \
  template <int N>                                                                          \
  TEMPYX_INLINE PlainLanes<N> operator op(double a, const PlainLanes<N>& b) {               \
    return broadcast<N>(a) op b;                                                            \
  }                                                                                         \
  template <int N>                                                                          \
  TEMPYX_INLINE PlainLanes<N>& operator op##=(PlainLanes<N>& a, const PlainLanes<N>& b) {   \
    return a = a op b;                                                                      \
  }
TEMPYX_PLAIN_LANES_OPERATOR(+)
TEMPYX_PLAIN_LANES_OPERATOR(-)
TEMPYX_PLAIN_LANES_OPERATOR(*)
TEMPYX_PLAIN_LANES_OPERATOR(/)
#undef TEMPYX_PLAIN_LANES_OPERATOR

template <int N>
TEMPYX_INLINE PlainLanes<N> operator-(const PlainLanes<N>& a) {
  PlainLanes<N> r;
  for (int j = 0; j < N; ++j) r.lane[j] = -a.lane[j];
  return r;
}

#if TEMPYX_VECTOR_EXTENSION
// No Lanes4 is passed or returned by value across a function boundary that
// is not inlined (only by reference, or inside a struct): the calling
// convention for 32-byte vectors differs with and without AVX.
typedef double Lanes4 __attribute__((vector_size(LANES * sizeof(double))));

// Instants per pass of a long evaluation with many values live at once (the
// nutation series): all four lanes.
using SeriesLanes = Lanes4;
#else
using Lanes4 = PlainLanes<LANES>;

// In plain C++ a long evaluation with many values live at once (the nutation
// series) takes two instants per pass: four lanes of its working set would
// not fit the sixteen registers of two doubles of a baseline x86-64 CPU, and
// spilling costs more than a second pass.
using SeriesLanes = PlainLanes<2>;
#endif

constexpr int SERIES_LANES = sizeof(SeriesLanes) / sizeof(double);
static_assert(LANES % SERIES_LANES == 0, "whole passes");

// One lane's value: a double is its own single lane.  The lanes are read and
// written by value (a vector extension's element has no address).
TEMPYX_INLINE double lane(double x, int) { return x; }
TEMPYX_INLINE void set_lane(double& x, int, double value) { x = value; }

template <typename V>
TEMPYX_INLINE double lane(const V& x, int j) {
  return x[j];
}

template <typename V>
TEMPYX_INLINE void set_lane(V& x, int j, double value) {
  x[j] = value;
}

// Lanes in a double and in a lane type.
template <typename V>
constexpr int LANES_OF = sizeof(V) / sizeof(double);

#if TEMPYX_VECTOR_EXTENSION
typedef int32_t Int32Lanes __attribute__((vector_size(LANES * sizeof(int32_t))));
typedef long long Mask4 __attribute__((vector_size(LANES * sizeof(long long))));
#else
struct Int32Lanes {
  int32_t lane[LANES];
  int32_t& operator[](int j) { return lane[j]; }
  const int32_t& operator[](int j) const { return lane[j]; }
};
#endif

#if TEMPYX_VECTOR_EXTENSION
// The bits of the lanes as integers, and back.
TEMPYX_INLINE void as_bits(const Lanes4& x, Mask4& bits) { std::memcpy(&bits, &x, sizeof bits); }
TEMPYX_INLINE void from_bits(const Mask4& bits, Lanes4& x) { std::memcpy(&x, &bits, sizeof x); }

// Lane j of x where lane j of mask is all ones, of y where it is zero.
TEMPYX_INLINE void select(const Mask4& mask, const Lanes4& x, const Lanes4& y, Lanes4& out) {
  Mask4 x_bits;
  Mask4 y_bits;
  as_bits(x, x_bits);
  as_bits(y, y_bits);
  from_bits((x_bits & mask) | (y_bits & ~mask), out);
}

// |x| lane by lane.
TEMPYX_INLINE void magnitude(const Lanes4& x, Lanes4& out) {
  Mask4 bits;
  as_bits(x, bits);
  from_bits(bits & std::numeric_limits<long long>::max(), out);
}
#endif

// std::floor(x), bit for bit (a negative zero too), inline: below 2^52 the
// conversion to int64 truncates exactly and one step down corrects a
// negative fraction; larger, infinite and NaN values go to std::floor.
TEMPYX_INLINE double floor(double x) {
  if (!(std::fabs(x) < 0x1p52)) return std::floor(x);
  const double truncated = static_cast<double>(static_cast<int64_t>(x));
  if (truncated == x) return x;
  return truncated > x ? truncated - 1 : truncated;
}

TEMPYX_INLINE void floor(double x, double& out) { out = floor(x); }

// Lane by lane, the same values.  With the vector extension, in lane
// arithmetic (the compilers make a loop of std::floor one call per lane):
// below 2^52, (|x| + 2^52) - 2^52 is |x| rounded to the nearest integer,
// exactly; with x's sign that is n, and floor(x) = n - (n > x ? 1 : 0), a
// zero keeping x's sign.  Larger magnitudes, infinities and NaN are their
// own floor.
TEMPYX_INLINE void floor(const Lanes4& x, Lanes4& out) {
#if TEMPYX_VECTOR_EXTENSION
  Lanes4 size;
  magnitude(x, size);
  const Lanes4 rounded = (size + 0x1p52) - 0x1p52;
  Mask4 x_bits;
  Mask4 n_bits;
  as_bits(x, x_bits);
  as_bits(rounded, n_bits);
  Lanes4 n;
  from_bits(n_bits | (x_bits & std::numeric_limits<long long>::min()), n);
  Lanes4 step;
  select(n > x, Lanes4{} + 1.0, Lanes4{}, step);
  select(size < 0x1p52, n - step, x, out);
#else
  for (int j = 0; j < LANES; ++j) out[j] = floor(x[j]);
#endif
}

// The conversion toward zero to int32, lane by lane; every value must be
// within the int32 range.
TEMPYX_INLINE void truncate_to_int32(double x, int32_t& out) { out = static_cast<int32_t>(x); }

TEMPYX_INLINE void truncate_to_int32(const Lanes4& x, Int32Lanes& out) {
#if TEMPYX_VECTOR_EXTENSION
  out = __builtin_convertvector(x, Int32Lanes);
#else
  for (int j = 0; j < LANES; ++j) out[j] = static_cast<int32_t>(x[j]);
#endif
}

// int32 to double, exactly, lane by lane.
TEMPYX_INLINE void to_double(int32_t x, double& out) { out = x; }

TEMPYX_INLINE void to_double(const Int32Lanes& x, Lanes4& out) {
#if TEMPYX_VECTOR_EXTENSION
  out = __builtin_convertvector(x, Lanes4);
#else
  for (int j = 0; j < LANES; ++j) out[j] = x[j];
#endif
}

// out = a < b ? x : y, lane by lane.
TEMPYX_INLINE void select_less(double a, double b, double x, double y, double& out) {
  out = a < b ? x : y;
}

TEMPYX_INLINE void select_less(const Lanes4& a, const Lanes4& b, const Lanes4& x, const Lanes4& y,
                               Lanes4& out) {
#if TEMPYX_VECTOR_EXTENSION
  select(a < b, x, y, out);
#else
  for (int j = 0; j < LANES; ++j) out[j] = a[j] < b[j] ? x[j] : y[j];
#endif
}

// Bit j set where lane j of every x[0 .. N - 1] is finite and not zero
// (NaN is neither); a double is lane 0.
template <typename V, int N>
TEMPYX_INLINE unsigned finite_nonzero(const V (&x)[N]) {
  constexpr unsigned ALL = (1u << LANES_OF<V>)-1;
#if TEMPYX_VECTOR_EXTENSION
  if constexpr (LANES_OF<V> == LANES) {
    Mask4 ok = Mask4{} == Mask4{};  // every lane true
    for (int k = 0; k < N; ++k) {
      Lanes4 size;
      magnitude(x[k], size);
      ok &= (size > 0) & (size <= std::numeric_limits<double>::max());
    }
    unsigned mask = 0;
    for (int j = 0; j < LANES; ++j) mask |= ok[j] != 0 ? 1u << j : 0u;
    return mask;
  }
#endif
  unsigned mask = ALL;
  for (int k = 0; k < N; ++k) {
    for (int j = 0; j < LANES_OF<V>; ++j) {
      const double size = std::fabs(lane(x[k], j));
      if (!(size > 0 && size <= std::numeric_limits<double>::max())) mask &= ~(1u << j);
    }
  }
  return mask;
}

}  // namespace tempyx::platform
