#include "tempyx/frames/nutation.hpp"

#include <cmath>
#include <cstdint>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"

namespace tempyx {

namespace {

// Amplitude unit of the table, 0.0001 arcsecond, to radians: divide by
// 36000000 (to degrees), then multiply by pi / 180.
double amplitude_to_radians(double amplitude) { return amplitude / 36000000 * PI / 180; }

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

// cos and sin of one angle: the unit complex number exp(i angle).
struct Phasor {
  double c;
  double s;
};

// exp(i (a + b)) from exp(i a) and exp(i b) by angle addition.
inline Phasor operator*(Phasor a, Phasor b) {
  return {a.c * b.c - a.s * b.s, a.s * b.c + a.c * b.s};
}

// Largest |multiplier| of any fundamental argument in the series (D reaches 4).
constexpr int MAX_MULTIPLIER = 4;
constexpr int POWER_COUNT = 2 * MAX_MULTIPLIER + 1;

// exp(i k x) for k = -4 .. 4, at index k + 4: the sine and cosine of x taken
// once, whole multiples by repeated angle addition, negative ones by
// conjugation.
using Powers = Phasor[POWER_COUNT];
void phasor_powers(double x, Powers& p) {
  const Phasor one = {std::cos(x), std::sin(x)};
  p[MAX_MULTIPLIER] = {1.0, 0.0};
  p[MAX_MULTIPLIER + 1] = one;
  for (int k = 2; k <= MAX_MULTIPLIER; ++k) p[MAX_MULTIPLIER + k] = p[MAX_MULTIPLIER + k - 1] * one;
  for (int k = 1; k <= MAX_MULTIPLIER; ++k) {
    p[MAX_MULTIPLIER - k] = {p[MAX_MULTIPLIER + k].c, -p[MAX_MULTIPLIER + k].s};
  }
}

// Two doubles handled as one SSE2 register (GCC/Clang vector extension);
// element-wise + and * round exactly like the scalar operations.
typedef double Pair __attribute__((vector_size(16)));

// How the fast evaluation assembles the series, derived from the nutation
// table once, at load; it holds multipliers and amplitudes only, no values
// of T.
//
// Each row's argument splits into an anomaly part PL l + PLPRIME l' and a
// node part PF F + PD D + POMEGA Omega, and the table has few distinct parts
// of each kind (14 and 29), so each distinct part's phasor is formed once per
// evaluation.  Rows are grouped by anomaly part a: with A and B a row's
// longitude and obliquity amplitudes and n its node phasor,
//   sum over the group of A sin(a + n) = Im(exp(i a) * sum of A exp(i n)),
//   sum over the group of B cos(a + n) = Re(exp(i a) * sum of B exp(i n)),
// so a row costs two real-by-complex products and each group one angle
// addition.  The few rows whose amplitudes change with T (P7, P9 not zero)
// carry their rate terms separately.
struct SeriesPlan {
  int anomaly_count = 0;  // distinct (PL, PLPRIME) pairs, one group each
  uint8_t anomaly_l[NUTATION_ROWS] = {};
  uint8_t anomaly_lprime[NUTATION_ROWS] = {};
  int node_count = 0;  // distinct (PF, PD, POMEGA) triples
  uint8_t node_f[NUTATION_ROWS] = {};
  uint8_t node_d[NUTATION_ROWS] = {};
  uint8_t node_omega[NUTATION_ROWS] = {};
  // Rows ordered by group: group g holds positions group_begin[g] up to
  // group_begin[g + 1].  Per position: the node index and the constant
  // amplitudes P6 and P8 (0.0001 arcsecond), each repeated in both lanes.
  int group_begin[NUTATION_ROWS + 1] = {};
  uint8_t row_node[NUTATION_ROWS] = {};
  Pair longitude_amplitude[NUTATION_ROWS] = {};
  Pair obliquity_amplitude[NUTATION_ROWS] = {};
  // Rows with a rate term: anomaly and node index, P7 and P9 (0.0001
  // arcsecond per Julian century).
  int rate_count = 0;
  uint8_t rate_anomaly[NUTATION_ROWS] = {};
  uint8_t rate_node[NUTATION_ROWS] = {};
  double longitude_rate[NUTATION_ROWS] = {};
  double obliquity_rate[NUTATION_ROWS] = {};
  bool valid = true;  // every multiplier a whole number within +-MAX_MULTIPLIER
};

uint8_t power_index(double multiplier, bool& valid) {
  if (!(std::fabs(multiplier) <= MAX_MULTIPLIER) || multiplier != std::trunc(multiplier)) {
    valid = false;
    return MAX_MULTIPLIER;
  }
  return static_cast<uint8_t>(static_cast<int>(multiplier) + MAX_MULTIPLIER);
}

SeriesPlan make_series_plan() {
  SeriesPlan plan;
  uint8_t anomaly_of_row[NUTATION_ROWS];
  uint8_t node_of_row[NUTATION_ROWS];
  for (int i = 0; i < NUTATION_ROWS; ++i) {
    const uint8_t l = power_index(vPL[i], plan.valid);
    const uint8_t lprime = power_index(vPLPRIME[i], plan.valid);
    int a = 0;
    while (a < plan.anomaly_count &&
           !(plan.anomaly_l[a] == l && plan.anomaly_lprime[a] == lprime)) {
      ++a;
    }
    if (a == plan.anomaly_count) {
      plan.anomaly_l[a] = l;
      plan.anomaly_lprime[a] = lprime;
      ++plan.anomaly_count;
    }
    anomaly_of_row[i] = static_cast<uint8_t>(a);

    const uint8_t f = power_index(vPF[i], plan.valid);
    const uint8_t d = power_index(vPD[i], plan.valid);
    const uint8_t omega = power_index(vPOMEGA[i], plan.valid);
    int n = 0;
    while (n < plan.node_count &&
           !(plan.node_f[n] == f && plan.node_d[n] == d && plan.node_omega[n] == omega)) {
      ++n;
    }
    if (n == plan.node_count) {
      plan.node_f[n] = f;
      plan.node_d[n] = d;
      plan.node_omega[n] = omega;
      ++plan.node_count;
    }
    node_of_row[i] = static_cast<uint8_t>(n);

    if (vP7[i] != 0 || vP9[i] != 0) {
      const int r = plan.rate_count++;
      plan.rate_anomaly[r] = anomaly_of_row[i];
      plan.rate_node[r] = node_of_row[i];
      plan.longitude_rate[r] = vP7[i];
      plan.obliquity_rate[r] = vP9[i];
    }
  }
  int position = 0;
  for (int g = 0; g < plan.anomaly_count; ++g) {
    plan.group_begin[g] = position;
    for (int i = 0; i < NUTATION_ROWS; ++i) {
      if (anomaly_of_row[i] != g) continue;
      plan.row_node[position] = node_of_row[i];
      plan.longitude_amplitude[position] = Pair{vP6[i], vP6[i]};
      plan.obliquity_amplitude[position] = Pair{vP8[i], vP8[i]};
      ++position;
    }
  }
  plan.group_begin[plan.anomaly_count] = position;
  return plan;
}

// The nutation table lives in another translation unit as constant-
// initialised arrays, so it is complete before this dynamic initialisation.
const SeriesPlan SERIES_PLAN = make_series_plan();

}  // namespace

double moon_node_longitude(double centuries_tt) {
  const double t = centuries_tt;
  return moon_node_quartic(t, t * t, std::pow(t, 3));
}

FundamentalArguments fundamental_arguments(double centuries_tt) {
  const double t = centuries_tt;
  const double t2 = t * t;
  const double t3 = std::pow(t, 3);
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

std::array<double, 2> nutation_iau1980(double centuries_tt) {
  const SeriesPlan& plan = SERIES_PLAN;
  if (!plan.valid) return nutation_iau1980_direct(centuries_tt);
  const double t = centuries_tt;
  const FundamentalArguments a = fundamental_arguments(t);
  Powers l, lprime, f, d, omega;
  phasor_powers(a.l, l);
  phasor_powers(a.lprime, lprime);
  phasor_powers(a.f, f);
  phasor_powers(a.d, d);
  phasor_powers(a.omega, omega);

  Phasor anomaly[NUTATION_ROWS];
  for (int k = 0; k < plan.anomaly_count; ++k) {
    anomaly[k] = l[plan.anomaly_l[k]] * lprime[plan.anomaly_lprime[k]];
  }
  Pair node[NUTATION_ROWS];  // {cos, sin}
  for (int k = 0; k < plan.node_count; ++k) {
    const Phasor p = f[plan.node_f[k]] * d[plan.node_d[k]] * omega[plan.node_omega[k]];
    node[k] = Pair{p.c, p.s};
  }

  // Sums in the table's unit, 0.0001 arcsecond, converted once at the end.
  double psi = 0;
  double epsilon = 0;
  for (int g = 0; g < plan.anomaly_count; ++g) {
    // Two independent partial sums per angle shorten the chains of additions.
    Pair longitude[2] = {{0.0, 0.0}, {0.0, 0.0}};  // sum of A exp(i n)
    Pair obliquity[2] = {{0.0, 0.0}, {0.0, 0.0}};  // sum of B exp(i n)
    const int end = plan.group_begin[g + 1];
    int i = plan.group_begin[g];
    for (; i + 1 < end; i += 2) {
      const Pair n0 = node[plan.row_node[i]];
      const Pair n1 = node[plan.row_node[i + 1]];
      longitude[0] += plan.longitude_amplitude[i] * n0;
      obliquity[0] += plan.obliquity_amplitude[i] * n0;
      longitude[1] += plan.longitude_amplitude[i + 1] * n1;
      obliquity[1] += plan.obliquity_amplitude[i + 1] * n1;
    }
    if (i < end) {
      const Pair n0 = node[plan.row_node[i]];
      longitude[0] += plan.longitude_amplitude[i] * n0;
      obliquity[0] += plan.obliquity_amplitude[i] * n0;
    }
    const Pair sa = longitude[0] + longitude[1];
    const Pair sb = obliquity[0] + obliquity[1];
    const Phasor e = anomaly[g];
    psi += e.c * sa[1] + e.s * sa[0];
    epsilon += e.c * sb[0] - e.s * sb[1];
  }
  for (int r = 0; r < plan.rate_count; ++r) {
    const Pair n = node[plan.rate_node[r]];
    const Phasor z = anomaly[plan.rate_anomaly[r]] * Phasor{n[0], n[1]};
    psi += plan.longitude_rate[r] * t * z.s;
    epsilon += plan.obliquity_rate[r] * t * z.c;
  }
  return {amplitude_to_radians(psi), amplitude_to_radians(epsilon)};
}

}  // namespace tempyx
