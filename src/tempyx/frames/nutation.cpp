#include "tempyx/frames/nutation.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/cube.hpp"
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

// Multipliers of the fundamental arguments l, l', F, D, Omega in one
// argument combination.
struct Multipliers {
  int k[5];
};

constexpr bool operator==(const Multipliers& a, const Multipliers& b) {
  for (int j = 0; j < 5; ++j) {
    if (a.k[j] != b.k[j]) return false;
  }
  return true;
}

// One angle addition: slot[target] = slot[left] * exp(i sign b), where
// slot[right] = exp(i b) and sign is +1 or -1 (the right factor conjugated).
struct Step {
  int target;
  int left;
  int right;
  double sign;
};

constexpr int MAX_SLOTS = 128;
constexpr int UNIT_SLOT = 0;        // exp(i 0) = 1
constexpr int FIRST_BASE_SLOT = 1;  // exp(i x) of l, l', F, D, Omega in slots 1 to 5
constexpr int FIRST_STEP_SLOT = FIRST_BASE_SLOT + 5;

// How the fast evaluation assembles the series, laid out from the nutation
// table at compile time; it holds multipliers and amplitudes only.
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
struct SeriesPlan {
  bool valid = true;  // whole multipliers, and the program fits MAX_SLOTS
  int slot_count = FIRST_STEP_SLOT;
  Multipliers slot_multipliers[MAX_SLOTS] = {};
  int step_count = 0;
  Step steps[MAX_SLOTS] = {};
  // Rows ordered by group: group g, anomaly phasor in slot group_slot[g],
  // holds positions group_begin[g] up to group_begin[g + 1].  Per position:
  // the node phasor's slot and the constant amplitudes P6 and P8 (0.0001
  // arcsecond).
  int group_count = 0;
  int group_slot[NUTATION_ROWS] = {};
  int group_begin[NUTATION_ROWS + 1] = {};
  int row_slot[NUTATION_ROWS] = {};
  double longitude_amplitude[NUTATION_ROWS] = {};
  double obliquity_amplitude[NUTATION_ROWS] = {};
  // Rows with a rate term: anomaly and node slots, P7 and P9 (0.0001
  // arcsecond per Julian century).
  int rate_count = 0;
  int rate_anomaly_slot[NUTATION_ROWS] = {};
  int rate_node_slot[NUTATION_ROWS] = {};
  double longitude_rate[NUTATION_ROWS] = {};
  double obliquity_rate[NUTATION_ROWS] = {};
};

constexpr int add_step(SeriesPlan& plan, const Multipliers& m, int left, int right, double sign) {
  if (plan.slot_count >= MAX_SLOTS) {
    plan.valid = false;
    return UNIT_SLOT;
  }
  const int target = plan.slot_count++;
  plan.slot_multipliers[target] = m;
  plan.steps[plan.step_count++] = {target, left, right, sign};
  return target;
}

// The slot holding exp(i m . x), adding the steps that form it from the
// combinations already formed.  A combination of several arguments is the
// product of its last argument's multiple with the rest; a multiple k x of
// one argument is (k/2) x + (k/2) x, (k - 1) x + x, or the conjugate of -k x.
constexpr int slot_of(SeriesPlan& plan, const Multipliers& m) {
  for (int s = FIRST_STEP_SLOT; s < plan.slot_count; ++s) {
    if (plan.slot_multipliers[s] == m) return s;
  }
  int last = -1;
  int nonzero = 0;
  for (int j = 0; j < 5; ++j) {
    if (m.k[j] != 0) {
      last = j;
      ++nonzero;
    }
  }
  if (nonzero == 0) return UNIT_SLOT;
  if (nonzero > 1) {
    Multipliers rest = m;
    rest.k[last] = 0;
    Multipliers single = {};
    single.k[last] = m.k[last];
    const int left = slot_of(plan, rest);
    const int right = slot_of(plan, single);
    return add_step(plan, m, left, right, 1.0);
  }
  const int k = m.k[last];
  if (k == 1) return FIRST_BASE_SLOT + last;
  Multipliers part = {};
  if (k < 0) {
    part.k[last] = -k;
    return add_step(plan, m, UNIT_SLOT, slot_of(plan, part), -1.0);
  }
  if (k % 2 == 0) {
    part.k[last] = k / 2;
    const int half = slot_of(plan, part);
    return add_step(plan, m, half, half, 1.0);
  }
  part.k[last] = k - 1;
  Multipliers one = {};
  one.k[last] = 1;
  const int left = slot_of(plan, part);
  return add_step(plan, m, left, slot_of(plan, one), 1.0);
}

constexpr int whole_multiplier(double multiplier, bool& valid) {
  const int k = static_cast<int>(multiplier);
  if (k != multiplier || k > 64 || k < -64) valid = false;
  return k;
}

constexpr SeriesPlan make_series_plan() {
  SeriesPlan plan;
  Multipliers anomalies[NUTATION_ROWS] = {};  // distinct anomaly parts, in order of first use
  int group_of_row[NUTATION_ROWS] = {};
  int node_slot_of_row[NUTATION_ROWS] = {};
  for (int i = 0; i < NUTATION_ROWS; ++i) {
    const Multipliers anomaly = {
        {whole_multiplier(vPL[i], plan.valid), whole_multiplier(vPLPRIME[i], plan.valid), 0, 0, 0}};
    const Multipliers node = {{0, 0, whole_multiplier(vPF[i], plan.valid),
                               whole_multiplier(vPD[i], plan.valid),
                               whole_multiplier(vPOMEGA[i], plan.valid)}};
    int g = 0;
    while (g < plan.group_count && !(anomalies[g] == anomaly)) ++g;
    if (g == plan.group_count) {
      anomalies[g] = anomaly;
      plan.group_slot[g] = slot_of(plan, anomaly);
      ++plan.group_count;
    }
    group_of_row[i] = g;
    node_slot_of_row[i] = slot_of(plan, node);
    if (vP7[i] != 0 || vP9[i] != 0) {
      const int r = plan.rate_count++;
      plan.rate_anomaly_slot[r] = plan.group_slot[g];
      plan.rate_node_slot[r] = node_slot_of_row[i];
      plan.longitude_rate[r] = vP7[i];
      plan.obliquity_rate[r] = vP9[i];
    }
  }
  int position = 0;
  for (int g = 0; g < plan.group_count; ++g) {
    plan.group_begin[g] = position;
    for (int i = 0; i < NUTATION_ROWS; ++i) {
      if (group_of_row[i] != g) continue;
      plan.row_slot[position] = node_slot_of_row[i];
      plan.longitude_amplitude[position] = vP6[i];
      plan.obliquity_amplitude[position] = vP8[i];
      ++position;
    }
  }
  plan.group_begin[plan.group_count] = position;
  return plan;
}

constexpr SeriesPlan PLAN = make_series_plan();
static_assert(PLAN.valid, "nutation multipliers must be whole numbers of small magnitude");

// The evaluation below is unrolled at compile time over the plan: every slot
// index and amplitude is a constant, so no index is loaded at run time.

template <int K, typename V>
TEMPYX_INLINE void run_step(Phasor<V>* slot) {
  constexpr Step step = PLAN.steps[K];
  const Phasor<V> p = slot[step.left];
  const Phasor<V> q = slot[step.right];
  const V qs = step.sign * q.s;
  slot[step.target] = Phasor<V>{p.c * q.c - p.s * qs, p.s * q.c + p.c * qs};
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
  constexpr double a = PLAN.longitude_amplitude[Position];
  constexpr double b = PLAN.obliquity_amplitude[Position];
  const Phasor<V> n = slot[PLAN.row_slot[Position]];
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
  constexpr double a = PLAN.longitude_amplitude[Position];
  constexpr double b = PLAN.obliquity_amplitude[Position];
  const Phasor<V> n = slot[PLAN.row_slot[Position]];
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
  constexpr int begin = PLAN.group_begin[G];
  constexpr int end = PLAN.group_begin[G + 1];
  constexpr auto rows = std::make_integer_sequence<int, end - begin>();
  const V zero = V{};
  if constexpr (PLAN.group_slot[G] == UNIT_SLOT) {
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
    const Phasor<V> e = slot[PLAN.group_slot[G]];
    psi += e.c * sa.s + e.s * sa.c;
    epsilon += e.c * sb.c - e.s * sb.s;
  }
}

template <typename V, int... G>
TEMPYX_INLINE void add_groups(const Phasor<V>* slot, V& psi, V& epsilon,
                              std::integer_sequence<int, G...>) {
  (add_group<G>(slot, psi, epsilon), ...);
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
  run_steps(slot, std::make_integer_sequence<int, PLAN.step_count>());

  // Sums in the table's unit, 0.0001 arcsecond, converted once at the end.
  V psi{};
  V epsilon{};
  add_groups(slot, psi, epsilon, std::make_integer_sequence<int, PLAN.group_count>());
  for (int r = 0; r < PLAN.rate_count; ++r) {
    const Phasor<V> e = slot[PLAN.rate_anomaly_slot[r]];
    const Phasor<V> n = slot[PLAN.rate_node_slot[r]];
    const V sine = e.s * n.c + e.c * n.s;
    const V cosine = e.c * n.c - e.s * n.s;
    psi += PLAN.longitude_rate[r] * t * sine;
    epsilon += PLAN.obliquity_rate[r] * t * cosine;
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
  Phasor<double> slot[PLAN.slot_count];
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
    Phasor<Lanes> slot[PLAN.slot_count];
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
      Phasor<SeriesLanes> slot[PLAN.slot_count];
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
