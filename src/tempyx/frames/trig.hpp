#pragma once

// Sines and cosines of several angles at once, for the terms of sidereal time
// that are formed for many instants together.

namespace tempyx {

// Angles taken per call: one per lane of a 256-bit vector of doubles.
constexpr int TRIG_LANES = 4;

// out[j] = sin(x[j]) and cos(x[j]), x in radians, for the four lanes.  On CPUs
// with AVX2, where the library was built with the GNU C library's vector
// functions (libmvec, within 4 ulp), the four come from one call to them,
// except small angles (0 < |x| <= 2^-4), which take a Taylor series within
// 0.51 ulp; elsewhere from the library's own sine and cosine in plain C++
// (within an ulp, the same bits on every machine).  Chosen once
// per process by the CPU.  A lane's value depends on its own angle alone, so an
// angle gets the same value in any lane and in any call; sin_of and cos_of
// give that value for one angle.  No heap allocation.
void sin_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]);
void cos_lanes(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]);
double sin_of(double x);
double cos_of(double x);

// cos_lanes(a) and sin_lanes(b) in one call.
void cos_sin_lanes(const double (&a)[TRIG_LANES], const double (&b)[TRIG_LANES],
                   double (&cos_a)[TRIG_LANES], double (&sin_b)[TRIG_LANES]);

namespace detail {

// The forms of CPUs without AVX2 (the library's own sine and cosine), exposed
// so that both forms can be tested on any CPU.
void sin_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]);
void cos_lanes_portable(const double (&x)[TRIG_LANES], double (&out)[TRIG_LANES]);
void cos_sin_lanes_portable(const double (&a)[TRIG_LANES], const double (&b)[TRIG_LANES],
                            double (&cos_a)[TRIG_LANES], double (&sin_b)[TRIG_LANES]);

}  // namespace detail

}  // namespace tempyx
