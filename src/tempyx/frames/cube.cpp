#include "tempyx/frames/cube.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

// With fused multiply-adds in hardware where the CPU has them (chosen at run
// time); the portable clone calls the C library's fma.
TEMPYX_KERNEL_FMA double cube_as_pow(double x) {
  if constexpr (!platform::POW_WITHIN_054_ULP) return std::pow(x, 3);
  const double magnitude = std::fabs(x);
  if (!(magnitude > 0x1p-300 && magnitude < 0x1p300)) return std::pow(x, 3);
  const double square = x * x;
  const double square_error = std::fma(x, x, -square);  // x*x = square + square_error
  const double c = square * x;
  const double c_error = std::fma(square, x, -c);          // square*x = c + c_error
  const double tail = std::fma(square_error, x, c_error);  // x^3 - c, to 2^-100 of x^3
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

}  // namespace tempyx
