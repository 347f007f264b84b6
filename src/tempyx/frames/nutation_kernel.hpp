#pragma once

// The IAU 1980 nutation series as one kernel, for one instant (V = double) or
// platform::LANES instants (V = platform::Lanes4, one instant per lane), on
// either source of sines and cosines (platform/math.hpp): the library's
// forms instantiate it in frames/dispatch.cpp, once per CPU form.  Each lane
// gets exactly the operations of the one-instant form (lane-wise IEEE
// arithmetic, no contraction into fused multiply-adds), so its results are
// that form's, bit for bit.  Internal to the library's sources and tests.

#include <utility>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_plan.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace nutation_series {

// Amplitude unit of the table, 0.0001 arcsecond, to radians: divide by
// 36000000 (to degrees), then multiply by pi / 180.
constexpr double amplitude_to_radians(double amplitude) { return amplitude / 36000000 * PI / 180; }

// Quartic polynomial c0 + c1 T + c2 T^2 + c3 T^3 + c4 T^4 in arcseconds,
// nested as ((c4 T^3 + c3 T^2 + c2 T + c1) T + c0), converted to radians;
// t2 = T * T and t3 = pow(T, 3).  (Lane values are passed by reference
// only: the calling convention for them differs with and without AVX.)
template <typename V>
TEMPYX_INLINE void arcsecond_quartic(double c0, double c1, double c2, double c3, double c4,
                                     const V& t, const V& t2, const V& t3, V& radians) {
  radians = ((c4 * t3 + c3 * t2 + c2 * t + c1) * t + c0) / RAD_TO_ARCSECOND;
}

// Omega, the mean longitude of the Moon's ascending node (radians, unreduced),
// as fundamental_arguments (nutation.hpp) gives it.
template <typename V>
TEMPYX_INLINE void moon_node_quartic(const V& t, const V& t2, const V& t3, V& omega) {
  arcsecond_quartic(450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939, t, t2, t3, omega);
}

constexpr int ARGUMENTS = 5;  // l, l', F, D, Omega
constexpr int OMEGA = 4;      // index of Omega among them

// The five fundamental arguments l, l', F, D, Omega (radians, unreduced) at
// T = t Julian centuries of TT, t3 = pow(T, 3), as fundamental_arguments
// (nutation.hpp) describes them.
template <typename V>
TEMPYX_INLINE void fundamental_arguments_of(const V& t, const V& t3, V (&x)[ARGUMENTS]) {
  const V t2 = t * t;
  const V days = DAYS_PER_JULIAN_CENTURY * t;
  x[0] = 2 * PI * (0.374897 + 0.03629164709 * days);
  x[1] = 2 * PI * (0.993126 + 0.0027377785 * days);
  arcsecond_quartic(335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417, t, t2, t3,
                    x[2]);
  arcsecond_quartic(1072260.70369, 1602961601.209, -6.3706, 0.00693, -0.00003169, t, t2, t3, x[3]);
  moon_node_quartic(t, t2, t3, x[OMEGA]);
}

// A phasor {cos a, sin a} = exp(i a) of V, one double or the platform's
// lanes of doubles (platform/lanes.hpp) that each hold one instant; lane-wise
// + and * round exactly like the scalar operations, so every lane's result is
// bit for bit the scalar one.  Also a pair of sums, {cosine sum, sine sum}.
template <typename V>
struct Phasor {
  V c;
  V s;
};

constexpr int UNIT_SLOT = 0;        // exp(i 0) = 1
constexpr int FIRST_BASE_SLOT = 1;  // exp(i x) of l, l', F, D, Omega in slots 1 to 5
constexpr int FIRST_STEP_SLOT = FIRST_BASE_SLOT + ARGUMENTS;

// How the fast evaluation assembles the series: the plan of
// nutation_plan.hpp, generated from the nutation table by
// tools/gen_nutation_plan.py; it holds slot indices and table rows only.
//
// Each row's argument splits into an anomaly part PL l + PLPRIME l' and a
// node part PF F + PD D + POMEGA Omega, and the table has few distinct parts
// of each kind (14 and 29).  Their phasors come from the five arguments'
// phasors through a short program of angle additions that reuses every
// partial combination (44 steps).  Rows are grouped by anomaly part a: with
// A and B a row's longitude and obliquity amplitudes and n its node phasor,
//   sum over the group of A sin(a + n) = Im(exp(i a) * sum of A exp(i n)),
//   sum over the group of B cos(a + n) = Re(exp(i a) * sum of B exp(i n)),
// so a row costs two real-by-complex products and each group one angle
// addition.  The few rows whose amplitudes change with T (P7, P9 not zero)
// carry their rate terms separately.
//
// The plan is a table rather than a computation at compile time: MSVC 19.44
// evaluated the constexpr function that used to lay it out into another plan
// (55 slots, 49 steps) than the same function run (50 slots, 44 steps), and
// so computed another nutation without a word.  Its constant evaluator reads
// a reference parameter of a recursive call, bound to a local of the calling
// frame, as the callee's own local of that declaration ("read of an
// uninitialized symbol" where that one is not yet initialised, another value
// where it is); the function was correct C++, and passing by value mends it.
// The checks in nutation.cpp prove at compile time that the plan sums
// exactly the table's rows, so that a plan out of step with the table, or a
// compiler that reads it otherwise, does not build.
namespace plan = nutation_plan;

// The evaluation below is unrolled at compile time over the plan: every slot
// index and amplitude is a constant, so no index is loaded at run time.

template <int K, typename V>
TEMPYX_INLINE void run_step(Phasor<V>* slot) {
  constexpr double sign = plan::STEP_SIGN[K];
  const Phasor<V> p = slot[plan::STEP_LEFT[K]];
  const Phasor<V> q = slot[plan::STEP_RIGHT[K]];
  const V qs = sign * q.s;
  slot[plan::STEP_TARGET[K]] = Phasor<V>{p.c * q.c - p.s * qs, p.s * q.c + p.c * qs};
}

template <typename V, int... K>
TEMPYX_INLINE void run_steps(Phasor<V>* slot, std::integer_sequence<int, K...>) {
  (run_step<K>(slot), ...);
}

// Adds row `Position` (in group order) to the group's sums of A exp(i n) and
// B exp(i n); even and odd positions feed separate partial sums, which
// shortens the chains of additions.  Rows without an obliquity term add
// nothing to the second sum.
template <int Position, typename V>
TEMPYX_INLINE void add_row(const Phasor<V>* slot, Phasor<V> (&longitude)[2],
                           Phasor<V> (&obliquity)[2]) {
  constexpr double a = vP6[plan::ROW_OF_POSITION[Position]];
  constexpr double b = vP8[plan::ROW_OF_POSITION[Position]];
  const Phasor<V> n = slot[plan::ROW_SLOT[Position]];
  Phasor<V>& l = longitude[Position % 2];
  l.c += a * n.c;
  l.s += a * n.s;
  if constexpr (b != 0) {
    Phasor<V>& o = obliquity[Position % 2];
    o.c += b * n.c;
    o.s += b * n.s;
  }
}

// Rows whose anomaly part is zero need only {B cos n, A sin n}.
template <int Position, typename V>
TEMPYX_INLINE void add_unrotated_row(const Phasor<V>* slot, Phasor<V> (&sums)[2]) {
  constexpr double a = vP6[plan::ROW_OF_POSITION[Position]];
  constexpr double b = vP8[plan::ROW_OF_POSITION[Position]];
  const Phasor<V> n = slot[plan::ROW_SLOT[Position]];
  sums[Position % 2].c += b * n.c;
  sums[Position % 2].s += a * n.s;
}

template <int Begin, typename V, int... I>
TEMPYX_INLINE void add_rows(const Phasor<V>* slot, Phasor<V> (&longitude)[2],
                            Phasor<V> (&obliquity)[2], std::integer_sequence<int, I...>) {
  (add_row<Begin + I>(slot, longitude, obliquity), ...);
}

template <int Begin, typename V, int... I>
TEMPYX_INLINE void add_unrotated_rows(const Phasor<V>* slot, Phasor<V> (&sums)[2],
                                      std::integer_sequence<int, I...>) {
  (add_unrotated_row<Begin + I>(slot, sums), ...);
}

// Group G's contribution to Delta psi and Delta epsilon (0.0001 arcsecond).
template <int G, typename V>
TEMPYX_INLINE void add_group(const Phasor<V>* slot, V& psi, V& epsilon) {
  constexpr int begin = plan::GROUP_BEGIN[G];
  constexpr int end = plan::GROUP_BEGIN[G + 1];
  constexpr auto rows = std::make_integer_sequence<int, end - begin>();
  const V zero = V{};
  if constexpr (plan::GROUP_SLOT[G] == UNIT_SLOT) {
    Phasor<V> sums[2] = {{zero, zero}, {zero, zero}};  // {sum of B cos n, sum of A sin n}
    add_unrotated_rows<begin>(slot, sums, rows);
    psi += sums[0].s + sums[1].s;
    epsilon += sums[0].c + sums[1].c;
  } else {
    Phasor<V> longitude[2] = {{zero, zero}, {zero, zero}};
    Phasor<V> obliquity[2] = {{zero, zero}, {zero, zero}};
    add_rows<begin>(slot, longitude, obliquity, rows);
    const Phasor<V> sa = {longitude[0].c + longitude[1].c, longitude[0].s + longitude[1].s};
    const Phasor<V> sb = {obliquity[0].c + obliquity[1].c, obliquity[0].s + obliquity[1].s};
    const Phasor<V> e = slot[plan::GROUP_SLOT[G]];
    psi += e.c * sa.s + e.s * sa.c;
    epsilon += e.c * sb.c - e.s * sb.s;
  }
}

template <typename V, int... G>
TEMPYX_INLINE void add_groups(const Phasor<V>* slot, V& psi, V& epsilon,
                              std::integer_sequence<int, G...>) {
  (add_group<G>(slot, psi, epsilon), ...);
}

// The same evaluation as loops over the plan, for compilers that do not
// unroll it (TEMPYX_UNROLLED_SERIES): the same operations in the same order,
// so the same values.
template <typename V>
TEMPYX_INLINE void run_steps_looped(Phasor<V>* slot) {
  for (int k = 0; k < plan::STEP_COUNT; ++k) {
    const double sign = plan::STEP_SIGN[k];
    const Phasor<V> p = slot[plan::STEP_LEFT[k]];
    const Phasor<V> q = slot[plan::STEP_RIGHT[k]];
    const V qs = sign * q.s;
    slot[plan::STEP_TARGET[k]] = Phasor<V>{p.c * q.c - p.s * qs, p.s * q.c + p.c * qs};
  }
}

template <typename V>
TEMPYX_INLINE void add_groups_looped(const Phasor<V>* slot, V& psi, V& epsilon) {
  const V zero = V{};
  for (int g = 0; g < plan::GROUP_COUNT; ++g) {
    Phasor<V> longitude[2] = {{zero, zero}, {zero, zero}};
    Phasor<V> obliquity[2] = {{zero, zero}, {zero, zero}};
    const bool unrotated = plan::GROUP_SLOT[g] == UNIT_SLOT;
    for (int position = plan::GROUP_BEGIN[g]; position < plan::GROUP_BEGIN[g + 1]; ++position) {
      const double a = vP6[plan::ROW_OF_POSITION[position]];
      const double b = vP8[plan::ROW_OF_POSITION[position]];
      const Phasor<V> n = slot[plan::ROW_SLOT[position]];
      if (unrotated) {  // as add_unrotated_row, into longitude[]
        longitude[position % 2].c += b * n.c;
        longitude[position % 2].s += a * n.s;
        continue;
      }
      Phasor<V>& l = longitude[position % 2];
      l.c += a * n.c;
      l.s += a * n.s;
      if (b != 0) {
        Phasor<V>& o = obliquity[position % 2];
        o.c += b * n.c;
        o.s += b * n.s;
      }
    }
    if (unrotated) {
      psi += longitude[0].s + longitude[1].s;
      epsilon += longitude[0].c + longitude[1].c;
      continue;
    }
    const Phasor<V> sa = {longitude[0].c + longitude[1].c, longitude[0].s + longitude[1].s};
    const Phasor<V> sb = {obliquity[0].c + obliquity[1].c, obliquity[0].s + obliquity[1].s};
    const Phasor<V> e = slot[plan::GROUP_SLOT[g]];
    psi += e.c * sa.s + e.s * sa.c;
    epsilon += e.c * sb.c - e.s * sb.s;
  }
}

// Delta psi and Delta epsilon, radians, at T for each lane of V, from the
// phasors of the five arguments l, l', F, D, Omega in slots 1 to 5.
template <typename V>
TEMPYX_INLINE void sum_series(Phasor<V>* slot, const V& t, V& delta_psi, V& delta_epsilon) {
  slot[UNIT_SLOT] = Phasor<V>{V{} + 1.0, V{}};
#if TEMPYX_UNROLLED_SERIES
  run_steps(slot, std::make_integer_sequence<int, plan::STEP_COUNT>());
#else
  run_steps_looped(slot);
#endif

  // Sums in the table's unit, 0.0001 arcsecond, converted once at the end.
  V psi{};
  V epsilon{};
#if TEMPYX_UNROLLED_SERIES
  add_groups(slot, psi, epsilon, std::make_integer_sequence<int, plan::GROUP_COUNT>());
#else
  add_groups_looped(slot, psi, epsilon);
#endif
  for (int r = 0; r < plan::RATE_COUNT; ++r) {
    const Phasor<V> e = slot[plan::RATE_ANOMALY_SLOT[r]];
    const Phasor<V> n = slot[plan::RATE_NODE_SLOT[r]];
    const V sine = e.s * n.c + e.c * n.s;
    const V cosine = e.c * n.c - e.s * n.s;
    psi += vP7[plan::RATE_ROWS[r]] * t * sine;
    epsilon += vP9[plan::RATE_ROWS[r]] * t * cosine;
  }
  constexpr double TO_RADIANS = amplitude_to_radians(1.0);
  delta_psi = psi * TO_RADIANS;
  delta_epsilon = epsilon * TO_RADIANS;
}

}  // namespace nutation_series

// Delta psi, Delta epsilon, Omega and sin Omega (NutationTermsOf, radians) of
// each lane of V at T = centuries_tt Julian centuries of TT, centuries_cubed
// = pow(T, 3), with the sines and cosines of Sines: l, l', F and D as broad
// angles, Omega as any angle, so that sin_omega is the value GAST takes from
// the same source.  Only the five arguments go through sine and cosine; each
// row's sine and cosine follow from theirs by angle addition (the plan of
// nutation_plan.hpp).  No heap allocation.
template <typename V, typename Sines>
TEMPYX_INLINE void nutation_terms_of(const V& centuries_tt, const V& centuries_cubed,
                                     NutationTermsOf<V>& out) {
  using namespace nutation_series;
  V x[ARGUMENTS];
  fundamental_arguments_of(centuries_tt, centuries_cubed, x);
  V s[ARGUMENTS];
  V c[ARGUMENTS];
  Sines::template sin_cos<OMEGA>(x, s, c);
  out.omega = x[OMEGA];
  out.sin_omega = s[OMEGA];
  constexpr int PASS = platform::SERIES_LANES;
  if constexpr (platform::LANES_OF<V> <= PASS) {
    Phasor<V> slot[plan::SLOT_COUNT];
    for (int k = 0; k < ARGUMENTS; ++k) slot[FIRST_BASE_SLOT + k] = Phasor<V>{c[k], s[k]};
    sum_series(slot, centuries_tt, out.delta_psi, out.delta_epsilon);
  } else {
    // In plain C++ (no vector extension) four instants take passes of
    // platform::SERIES_LANES; the values are the same.
    using W = platform::SeriesLanes;
    for (int first = 0; first < platform::LANES_OF<V>; first += PASS) {
      Phasor<W> slot[plan::SLOT_COUNT];
      W t;
      for (int j = 0; j < PASS; ++j) {
        for (int k = 0; k < ARGUMENTS; ++k) {
          slot[FIRST_BASE_SLOT + k].c[j] = c[k][first + j];
          slot[FIRST_BASE_SLOT + k].s[j] = s[k][first + j];
        }
        t[j] = centuries_tt[first + j];
      }
      W psi;
      W epsilon;
      sum_series(slot, t, psi, epsilon);
      for (int j = 0; j < PASS; ++j) {
        out.delta_psi[first + j] = psi[j];
        out.delta_epsilon[first + j] = epsilon[j];
      }
    }
  }
}

}  // namespace tempyx
