/*
 * Passes sines and cosines of four angles to the platform layer: the public forms to sin4, cos4
 * and cos_sin4, the detail forms to their _portable counterparts. The one-angle forms use the same
 * four-lane calls, and nothing is kept between calls.
 */
#include "tempyx/frames/trig.hpp"

#include "tempyx/platform/math.hpp"

namespace tempyx {

// The lane arrays go to the platform as they are, so both counts must agree.
static_assert(TRIG_LANES == platform::LANES, "one angle per platform lane");

namespace detail {

void sin_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  platform::sin4_portable(x, out);
}

void cos_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) {
  platform::cos4_portable(x, out);
}

void cos_sin_lanes_portable(const double (&a)[TRIG_LANES], const double (&b)[TRIG_LANES],
                            double (&cos_a)[TRIG_LANES], double (&sin_b)[TRIG_LANES]) {
  platform::cos_sin4_portable(a, b, cos_a, sin_b);
}

}  // namespace detail

void sin_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) { platform::sin4(x, out); }

void cos_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]) { platform::cos4(x, out); }

void cos_sin_lanes(const double (&a)[TRIG_LANES], const double (&b)[TRIG_LANES],
                   double (&cos_a)[TRIG_LANES], double (&sin_b)[TRIG_LANES]) {
  platform::cos_sin4(a, b, cos_a, sin_b);
}

double sin_of(double x) {
  // Filling the spare lanes with x keeps them initialised and brings in no other angle; lane 0
  // holds the answer.
  const double lanes[TRIG_LANES] = {x, x, x, x};
  double out[TRIG_LANES];
  platform::sin4(lanes, out);
  return out[0];
}

double cos_of(double x) {
  const double lanes[TRIG_LANES] = {x, x, x, x};
  double out[TRIG_LANES];
  platform::cos4(lanes, out);
  return out[0];
}

}  // namespace tempyx
