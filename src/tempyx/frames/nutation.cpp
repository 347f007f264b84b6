#include "tempyx/frames/nutation.hpp"

#include <array>
#include <cmath>

#include "tempyx/data/constants.hpp"
#include "tempyx/data/nutation_table.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/frames/nutation_plan.hpp"

namespace tempyx {

namespace {

using namespace nutation_series;

// The plan of the series (nutation_plan.hpp, which nutation_kernel.hpp runs)
// proved against the table at compile time.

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

}  // namespace

double moon_node_longitude(double centuries_tt, double centuries_cubed) {
  const double t = centuries_tt;
  double omega;
  moon_node_quartic(t, t * t, centuries_cubed, omega);
  return omega;
}

double moon_node_longitude(double centuries_tt) {
  return moon_node_longitude(centuries_tt, cube_as_pow(centuries_tt));
}

FundamentalArguments fundamental_arguments(double centuries_tt) {
  return fundamental_arguments(centuries_tt, cube_as_pow(centuries_tt));
}

FundamentalArguments fundamental_arguments(double centuries_tt, double centuries_cubed) {
  double x[ARGUMENTS];
  fundamental_arguments_of(centuries_tt, centuries_cubed, x);
  return FundamentalArguments{x[0], x[1], x[2], x[3], x[OMEGA]};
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

}  // namespace tempyx
