#include "tempyx/frames/nutation.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/nutation_plan.hpp"
#include "tempyx/frames/trig.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace {

// Amplitude unit of the table, 0.0001 arcsecond, to radians: divide by
// 36000000 (to degrees), then multiply by pi / 180.
constexpr double amplitude_to_radians(double amplitude) { return amplitude / 36000000 * PI / 180; }

// Quartic polynomial c0 + c1 T + c2 T^2 + c3 T^3 + c4 T^4 in arcseconds,
// nested as ((c4 T^3 + c3 T^2 + c2 T + c1) T + c0), converted to radians;
// t2 = T * T and t3 = pow(T, 3).
double arcsecond_quartic(double c0, double c1, double c2, double c3, double c4, double t, double t2,
                         double t3) {
  return ((c4 * t3 + c3 * t2 + c2 * t + c1) * t + c0) / RAD_TO_ARCSECOND;
}

double moon_node_quartic(double t, double t2, double t3) {
  return arcsecond_quartic(450160.398036, -6962890.5431, 7.4722, 0.007702, -0.00005939, t, t2, t3);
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

// NUTATION_BATCH doubles, one per instant.
using Lanes = platform::Lanes4;
static_assert(NUTATION_BATCH == platform::LANES, "one instant per lane");

constexpr int UNIT_SLOT = 0;        // exp(i 0) = 1
constexpr int FIRST_BASE_SLOT = 1;  // exp(i x) of l, l', F, D, Omega in slots 1 to 5
constexpr int FIRST_STEP_SLOT = FIRST_BASE_SLOT + 5;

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
// The checks below prove at compile time that the plan sums exactly the
// table's rows, so that a plan out of step with the table, or a compiler
// that reads it otherwise, does not build.
namespace plan = nutation_plan;

// Multiplier j (l, l', F, D, Omega) of table row i, or 99 where it is not a
// whole number.
constexpr int row_multiplier(int i, int j) {
  const double m = j == 0   ? vPL[i]
                   : j == 1 ? vPLPRIME[i]
                   : j == 2 ? vPF[i]
                   : j == 3 ? vPD[i]
                            : vPOMEGA[i];
  const int k = static_cast<int>(m);
  return k == m ? k : 99;
}

// Slots 0 to 5 hold 1 and the five arguments; step s writes slot
// FIRST_STEP_SLOT + s from earlier slots, its multipliers the sum (or
// difference) of theirs.
constexpr bool plan_steps_form_their_slots() {
  for (int j = 0; j < 5; ++j) {
    if (plan::SLOT_MULTIPLIERS[UNIT_SLOT][j] != 0) return false;
    for (int k = 0; k < 5; ++k) {
      if (plan::SLOT_MULTIPLIERS[FIRST_BASE_SLOT + k][j] != (j == k ? 1 : 0)) return false;
    }
  }
  for (int s = 0; s < plan::STEP_COUNT; ++s) {
    const int target = plan::STEP_TARGET[s];
    const int left = plan::STEP_LEFT[s];
    const int right = plan::STEP_RIGHT[s];
    const int sign = plan::STEP_SIGN[s];
    if (target != FIRST_STEP_SLOT + s || left < 0 || left >= target || right < 0 ||
        right >= target || (sign != 1 && sign != -1)) {
      return false;
    }
    for (int j = 0; j < 5; ++j) {
      if (plan::SLOT_MULTIPLIERS[target][j] !=
          plan::SLOT_MULTIPLIERS[left][j] + sign * plan::SLOT_MULTIPLIERS[right][j]) {
        return false;
      }
    }
  }
  return plan::SLOT_COUNT == FIRST_STEP_SLOT + plan::STEP_COUNT;
}

// Whether the phasors in slots `anomaly` and `node` multiply to row i's.
constexpr bool slots_form_row(int anomaly, int node, int i) {
  if (anomaly < 0 || anomaly >= plan::SLOT_COUNT || node < 0 || node >= plan::SLOT_COUNT) {
    return false;
  }
  for (int j = 0; j < 5; ++j) {
    if (plan::SLOT_MULTIPLIERS[anomaly][j] + plan::SLOT_MULTIPLIERS[node][j] !=
        row_multiplier(i, j)) {
      return false;
    }
  }
  return true;
}

// Every row of the table is summed once, with its own argument; the rows
// with amplitude rates, and only those, carry rate terms once, with it too.
constexpr bool plan_sums_the_table() {
  if (plan::GROUP_BEGIN[0] != 0 || plan::GROUP_BEGIN[plan::GROUP_COUNT] != NUTATION_ROWS) {
    return false;
  }
  for (int g = 0; g < plan::GROUP_COUNT; ++g) {
    if (plan::GROUP_BEGIN[g] > plan::GROUP_BEGIN[g + 1]) return false;
    for (int p = plan::GROUP_BEGIN[g]; p < plan::GROUP_BEGIN[g + 1]; ++p) {
      const int i = plan::ROW_OF_POSITION[p];
      if (i < 0 || i >= NUTATION_ROWS ||
          !slots_form_row(plan::GROUP_SLOT[g], plan::ROW_SLOT[p], i)) {
        return false;
      }
    }
  }
  int rate_rows = 0;
  for (int i = 0; i < NUTATION_ROWS; ++i) {
    int positions = 0;
    for (int p = 0; p < NUTATION_ROWS; ++p) positions += plan::ROW_OF_POSITION[p] == i ? 1 : 0;
    int rates = 0;
    for (int r = 0; r < plan::RATE_COUNT; ++r) {
      if (plan::RATE_ROWS[r] != i) continue;
      if (!slots_form_row(plan::RATE_ANOMALY_SLOT[r], plan::RATE_NODE_SLOT[r], i)) return false;
      ++rates;
    }
    const bool has_rate = vP7[i] != 0 || vP9[i] != 0;
    if (positions != 1 || rates != (has_rate ? 1 : 0)) return false;
    rate_rows += rates;
  }
  return rate_rows == plan::RATE_COUNT;
}

static_assert(plan::SLOT_COUNT == 50 && plan::STEP_COUNT == 44 && plan::GROUP_COUNT == 14 &&
                  plan::RATE_COUNT == 4,
              "the nutation plan of tools/gen_nutation_plan.py has 50 slots, 44 steps, 14 "
              "groups and 4 rate rows");
static_assert(plan_steps_form_their_slots(),
              "each step of the nutation plan forms its slot's combination of arguments");
static_assert(plan_sums_the_table(), "the nutation plan sums every row of the table once");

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

}  // namespace

double moon_node_longitude(double centuries_tt, double centuries_cubed) {
  const double t = centuries_tt;
  return moon_node_quartic(t, t * t, centuries_cubed);
}

double moon_node_longitude(double centuries_tt) {
  return moon_node_longitude(centuries_tt, cube_as_pow(centuries_tt));
}

FundamentalArguments fundamental_arguments(double centuries_tt) {
  return fundamental_arguments(centuries_tt, cube_as_pow(centuries_tt));
}

FundamentalArguments fundamental_arguments(double centuries_tt, double centuries_cubed) {
  const double t = centuries_tt;
  const double t2 = t * t;
  const double t3 = centuries_cubed;
  const double days = DAYS_PER_JULIAN_CENTURY * t;
  FundamentalArguments a;
  a.l = 2 * PI * (0.374897 + 0.03629164709 * days);
  a.lprime = 2 * PI * (0.993126 + 0.0027377785 * days);
  a.f =
      arcsecond_quartic(335779.526232, 1739527262.8478, -12.7512, -0.001037, 0.00000417, t, t2, t3);
  a.d = arcsecond_quartic(1072260.70369, 1602961601.209, -6.3706, 0.00693, -0.00003169, t, t2, t3);
  a.omega = moon_node_quartic(t, t2, t3);
  return a;
}

std::array<double, 2> nutation_iau1980_direct(double centuries_tt) {
  const double t = centuries_tt;
  const FundamentalArguments a = fundamental_arguments(t);
  double delta_psi = 0;
  double delta_epsilon = 0;
  for (int i = 0; i < NUTATION_ROWS; ++i) {
    const double argument =
        PL[i] * a.l + PLPRIME[i] * a.lprime + PF[i] * a.f + PD[i] * a.d + POMEGA[i] * a.omega;
    delta_psi += amplitude_to_radians(P6[i] + P7[i] * t) * std::sin(argument);
    delta_epsilon += amplitude_to_radians(P8[i] + P9[i] * t) * std::cos(argument);
  }
  return {delta_psi, delta_epsilon};
}

namespace {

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

constexpr int OMEGA = 4;  // index of Omega among the five arguments

// The series for one instant; `base_phasors` fills the five arguments'
// phasors from the arguments l, l', F, D, Omega in that order.
template <typename BasePhasors>
TEMPYX_INLINE NutationTerms evaluate_terms(double centuries_tt, double centuries_cubed,
                                           BasePhasors base_phasors) {
  const FundamentalArguments a = fundamental_arguments(centuries_tt, centuries_cubed);
  Phasor<double> slot[plan::SLOT_COUNT];
  const double arguments[5] = {a.l, a.lprime, a.f, a.d, a.omega};
  base_phasors(arguments, slot + FIRST_BASE_SLOT);
  NutationTerms terms;
  sum_series(slot, centuries_tt, terms.delta_psi, terms.delta_epsilon);
  terms.omega = a.omega;
  terms.sin_omega = slot[FIRST_BASE_SLOT + OMEGA].s;
  return terms;
}

// The same for NUTATION_BATCH instants, one per lane; `base_phasors` fills
// the phasors from x[k][j], argument k of instant j.
template <typename BasePhasors>
TEMPYX_INLINE void evaluate_terms_batch(const double (&centuries_tt)[NUTATION_BATCH],
                                        const double (&centuries_cubed)[NUTATION_BATCH],
                                        NutationTerms (&terms)[NUTATION_BATCH],
                                        BasePhasors base_phasors) {
  alignas(sizeof(Lanes)) double x[5][NUTATION_BATCH];
  Lanes t;
  for (int j = 0; j < NUTATION_BATCH; ++j) {
    const FundamentalArguments a = fundamental_arguments(centuries_tt[j], centuries_cubed[j]);
    x[0][j] = a.l;
    x[1][j] = a.lprime;
    x[2][j] = a.f;
    x[3][j] = a.d;
    x[OMEGA][j] = a.omega;
    t[j] = centuries_tt[j];
  }
  // The series in passes of platform::SERIES_LANES instants (all four where
  // the vector extension holds them; see platform/lanes.hpp).
  using SeriesLanes = platform::SeriesLanes;
  constexpr int PASS = platform::SERIES_LANES;
  if constexpr (PASS == NUTATION_BATCH) {
    Phasor<Lanes> slot[plan::SLOT_COUNT];
    base_phasors(x, slot + FIRST_BASE_SLOT);
    Lanes psi;
    Lanes epsilon;
    sum_series(slot, t, psi, epsilon);
    for (int j = 0; j < NUTATION_BATCH; ++j) {
      terms[j] = NutationTerms{psi[j], epsilon[j], x[OMEGA][j], slot[FIRST_BASE_SLOT + OMEGA].s[j]};
    }
  } else {
    Phasor<Lanes> base[5];
    base_phasors(x, base);
    for (int first = 0; first < NUTATION_BATCH; first += PASS) {
      Phasor<SeriesLanes> slot[plan::SLOT_COUNT];
      SeriesLanes pass_t;
      for (int j = 0; j < PASS; ++j) {
        for (int k = 0; k < 5; ++k) {
          slot[FIRST_BASE_SLOT + k].c[j] = base[k].c[first + j];
          slot[FIRST_BASE_SLOT + k].s[j] = base[k].s[first + j];
        }
        pass_t[j] = t[first + j];
      }
      SeriesLanes psi;
      SeriesLanes epsilon;
      sum_series(slot, pass_t, psi, epsilon);
      for (int j = 0; j < PASS; ++j) {
        terms[first + j] =
            NutationTerms{psi[j], epsilon[j], x[OMEGA][first + j], base[OMEGA].s[first + j]};
      }
    }
  }
}

// {cos x, sin x} of each argument from the library's own plain C++ sine and
// cosine (platform::sin_cos_portable), all of a call's angles at once.  A
// value depends on its own angle alone, so one instant's five and four
// instants' twenty give the same values.
struct PortablePhasors {
  void operator()(const double (&x)[5], Phasor<double>* out) const {
    double c[5];
    double s[5];
    platform::sin_cos_portable(x, s, c, 5);
    for (int k = 0; k < 5; ++k) out[k] = Phasor<double>{c[k], s[k]};
  }
  void operator()(const double (&x)[5][NUTATION_BATCH], Phasor<Lanes>* out) const {
    double c[5][NUTATION_BATCH];
    double s[5][NUTATION_BATCH];
    platform::sin_cos_portable(&x[0][0], &s[0][0], &c[0][0], 5 * NUTATION_BATCH);
    for (int k = 0; k < 5; ++k) {
      for (int j = 0; j < NUTATION_BATCH; ++j) {
        out[k].c[j] = c[k][j];
        out[k].s[j] = s[k][j];
      }
    }
  }
};

#ifdef TEMPYX_HAVE_LIBMVEC
static_assert(NUTATION_BATCH == 4, "libmvec's AVX2 sine and cosine take four doubles");

// The same with the GNU C library's vector sine and cosine (libmvec, AVX2,
// within 4 ulp) for l, l', F and D, and Omega's through the platform's sin4
// and cos4 (those of sin_lanes and cos_lanes, trig.hpp: libmvec on these
// CPUs, or a series where Omega is small), so that the sine of Omega is
// sin_of's.  Each lane's result depends
// on that lane's argument alone, so one instant's four arguments in one
// call, one argument of four instants, and Omega alone in every lane give
// the same values.
struct VectorPhasors {
  TEMPYX_FOR_CPU_AVX2 void operator()(const double (&x)[5], Phasor<double>* out) const {
    alignas(32) double c[4];
    alignas(32) double s[4];
    platform::libmvec_cos_sin4(x, c, s);
    for (int k = 0; k < 4; ++k) out[k] = Phasor<double>{c[k], s[k]};
    out[OMEGA] = Phasor<double>{cos_of(x[OMEGA]), sin_of(x[OMEGA])};
  }
  TEMPYX_FOR_CPU_AVX2 void operator()(const double (&x)[5][NUTATION_BATCH],
                                      Phasor<Lanes>* out) const {
    for (int k = 0; k < OMEGA; ++k) {
      platform::libmvec_cos_sin4(x[k], reinterpret_cast<double*>(&out[k].c),
                                 reinterpret_cast<double*>(&out[k].s));
    }
    alignas(32) double c[NUTATION_BATCH];
    alignas(32) double s[NUTATION_BATCH];
    platform::cos4(x[OMEGA], c);
    platform::sin4(x[OMEGA], s);
    std::memcpy(&out[OMEGA].c, c, sizeof c);
    std::memcpy(&out[OMEGA].s, s, sizeof s);
  }
};
using AvxPhasors = VectorPhasors;
#else
using AvxPhasors = PortablePhasors;
#endif

}  // namespace

namespace detail {

NutationTerms nutation_iau1980_terms_portable(double centuries_tt, double centuries_cubed) {
  return evaluate_terms(centuries_tt, centuries_cubed, PortablePhasors());
}

void nutation_iau1980_terms_batch_portable(const double (&centuries_tt)[NUTATION_BATCH],
                                           const double (&centuries_cubed)[NUTATION_BATCH],
                                           NutationTerms (&terms)[NUTATION_BATCH]) {
  evaluate_terms_batch(centuries_tt, centuries_cubed, terms, PortablePhasors());
}

std::array<double, 2> nutation_iau1980_portable(double centuries_tt) {
  const NutationTerms n = nutation_iau1980_terms_portable(centuries_tt, cube_as_pow(centuries_tt));
  return {n.delta_psi, n.delta_epsilon};
}

}  // namespace detail

namespace {

#if TEMPYX_MULTIVERSIONING
// Chosen once per process by the CPU (function multiversioning): with AVX2
// the whole evaluation is compiled for it and, where libmvec is available,
// takes its base sines and cosines from there; elsewhere it is the portable
// form.  The order of operations is the same in both, so they differ only
// through the base sines and cosines, by a few units in their last place,
// far below the 1e-15 rad bound.  On either path a lane of the batch form
// equals the one-instant form bit for bit.
TEMPYX_FOR_CPU_DEFAULT NutationTerms evaluate(double centuries_tt, double centuries_cubed) {
  return detail::nutation_iau1980_terms_portable(centuries_tt, centuries_cubed);
}

// Clang calls the AVX2 version unused, since only its dispatcher calls it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
TEMPYX_FOR_CPU_AVX2 NutationTerms evaluate(double centuries_tt, double centuries_cubed) {
  return evaluate_terms(centuries_tt, centuries_cubed, AvxPhasors());
}
#pragma GCC diagnostic pop
#else
// One form only: the portable one.
NutationTerms evaluate(double centuries_tt, double centuries_cubed) {
  return detail::nutation_iau1980_terms_portable(centuries_tt, centuries_cubed);
}
#endif

}  // namespace

namespace detail {

// The batch form, chosen the same way.  External linkage, so that clang does
// not take the AVX2 version for an unused function.
#if TEMPYX_MULTIVERSIONING
TEMPYX_FOR_CPU_DEFAULT
#endif
void nutation_batch_for_cpu(const double (&centuries_tt)[NUTATION_BATCH],
                            const double (&centuries_cubed)[NUTATION_BATCH],
                            NutationTerms (&terms)[NUTATION_BATCH]) {
  nutation_iau1980_terms_batch_portable(centuries_tt, centuries_cubed, terms);
}

#if TEMPYX_MULTIVERSIONING
TEMPYX_FOR_CPU_AVX2 void nutation_batch_for_cpu(const double (&centuries_tt)[NUTATION_BATCH],
                                                const double (&centuries_cubed)[NUTATION_BATCH],
                                                NutationTerms (&terms)[NUTATION_BATCH]) {
  evaluate_terms_batch(centuries_tt, centuries_cubed, terms, AvxPhasors());
}
#endif

}  // namespace detail

NutationTerms nutation_iau1980_terms(double centuries_tt, double centuries_cubed) {
  return evaluate(centuries_tt, centuries_cubed);
}

void nutation_iau1980_terms_batch(const double (&centuries_tt)[NUTATION_BATCH],
                                  const double (&centuries_cubed)[NUTATION_BATCH],
                                  NutationTerms (&terms)[NUTATION_BATCH]) {
  detail::nutation_batch_for_cpu(centuries_tt, centuries_cubed, terms);
}

std::array<double, 2> nutation_iau1980(double centuries_tt) {
  const NutationTerms n = evaluate(centuries_tt, cube_as_pow(centuries_tt));
  return {n.delta_psi, n.delta_epsilon};
}

}  // namespace tempyx
