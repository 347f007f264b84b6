#pragma once

// The cube of a double, rounded exactly as the system's std::pow(x, 3) rounds
// it, at a fraction of pow's cost.  The IAU 1976 precession, IAU 1980
// obliquity and nutation arguments and the IAU 1982 GMST polynomial take their
// T^3 terms from pow; this gives the same bits.

namespace tempyx {

// std::pow(x, 3), bit for bit.
//
// The exact cube is formed as c + tail (c = x*x*x rounded, tail its error to
// within 2^-100 of the cube, from the products' exact rounding errors: fused
// multiply-adds where the CPU has them, Dekker's split elsewhere) and rounded
// once to r,
// the correctly rounded cube; err is what that last rounding left out.  When
// the exact cube lies within 0.45 ulp of r, every result within 0.54 ulp of
// the exact cube is r: that is the error bound of the GNU C library's pow
// (0.54 ulp in round-to-nearest), so pow returns r too.  Otherwise (a cube
// near a rounding midpoint, about one case in ten), at a power of two (where
// the ulp below is half the ulp above), and for zero, subnormal, huge,
// infinite and NaN x, the result is std::pow's own.  With a C library whose
// pow promises no such bound (any but the GNU C library), always std::pow.
double cube_as_pow(double x);

}  // namespace tempyx
