#include "tempyx/frames/cube.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace {

// The cube as pow gives it (cube.hpp), its exact products taken with the
// CPU's fused multiply-add (Fused) or in plain arithmetic: the same value
// either way.
template <bool Fused>
TEMPYX_INLINE double cube_with(double x) {
  if constexpr (!platform::POW_WITHIN_054_ULP) return std::pow(x, 3);
  const double magnitude = std::fabs(x);
  if (!(magnitude > 0x1p-300 && magnitude < 0x1p300)) return std::pow(x, 3);
  double square, square_error, c, c_error;
  platform::two_product<Fused>(x, x, square, square_error);  // x*x = square + square_error
  platform::two_product<Fused>(square, x, c, c_error);       // square*x = c + c_error
  // x^3 - c, to within 2^-100 of x^3 (two roundings of terms near 2^-53 of it).
  const double tail = square_error * x + c_error;
  const double r = c + tail;
  const double err = tail - (r - c);  // c + tail = r + err exactly (|c| > |tail|)
  uint64_t bits;
  std::memcpy(&bits, &r, sizeof bits);
  const uint64_t exponent = (bits >> 52) & 0x7ff;
  const uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  const uint64_t ulp_bits = (exponent - 52) << 52;  // 2^(e - 52): r is normal and above 2^-900
  double ulp;
  std::memcpy(&ulp, &ulp_bits, sizeof ulp);
  if (mantissa != 0 && std::fabs(err) < 0.45 * ulp) return r;
  return std::pow(x, 3);
}

}  // namespace

// With fused multiply-adds where the CPU has them (chosen once per process
// where the platform multiversions, or where the build targets them), else
// Dekker's products.  The versions carry their own name, called from
// cube_as_pow in this file: a caller in another file would bind to the base
// version alone.
#if TEMPYX_MULTIVERSIONING
TEMPYX_FOR_CPU_DEFAULT double cube_for_cpu(double x) { return cube_with<false>(x); }

// Clang calls the FMA version unused, since only its dispatcher calls it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
TEMPYX_FOR_CPU_FMA double cube_for_cpu(double x) { return cube_with<true>(x); }
#pragma GCC diagnostic pop

double cube_as_pow(double x) { return cube_for_cpu(x); }
#else
double cube_as_pow(double x) { return cube_with<platform::HARDWARE_FMA>(x); }
#endif

}  // namespace tempyx
