#pragma once

// The frame chain ITRF -> J2000 of the IAU 1976/1980 system as one kernel,
// for one instant (V = double) or platform::LANES instants (V =
// platform::Lanes4, one instant per lane), on either source of sines and
// cosines (platform/math.hpp): frames/dispatch.cpp instantiates it once per
// CPU form.  Each lane gets exactly the operations of the one-instant form
// (lane-wise IEEE arithmetic, no contraction into fused multiply-adds), so
// its results are that form's, bit for bit.  Internal to the library's
// sources and tests.

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace frame_chain {

// Arcseconds to radians through degrees, in place: / 3600, then * pi / 180.
template <typename V>
TEMPYX_INLINE void to_radians(V& arcseconds) {
  arcseconds = arcseconds / 3600 * PI / 180;
}

// The IAU 1976 precession angles zeta, z and theta, radians.
template <typename V>
struct PrecessionAngles {
  V zeta;
  V z;
  V theta;
};

// zeta, z and theta at centuries_tt Julian centuries of TT from J2000.0, as
// precession_matrix_iau1976 (frame_matrices.hpp) states them (Lieske et al.
// 1977), T^3 from cube_as_pow lane by lane.
template <typename V>
TEMPYX_INLINE PrecessionAngles<V> precession_angles_iau1976(const V& centuries_tt) {
  const V t = centuries_tt;
  const V t2 = t * t;
  V t3 = t;
  for (int j = 0; j < platform::LANES_OF<V>; ++j) {
    platform::set_lane(t3, j, cube_as_pow(platform::lane(t, j)));
  }
  PrecessionAngles<V> angles = {2306.2181 * t + 0.30188 * t2 + 0.017998 * t3,
                                2306.2181 * t + 1.09468 * t2 + 0.018203 * t3,
                                2004.3109 * t - 0.42665 * t2 - 0.041833 * t3};
  to_radians(angles.zeta);
  to_radians(angles.z);
  to_radians(angles.theta);
  return angles;
}

// A 3 x 3 matrix by rows, m[row][column].
template <typename V>
struct Rows {
  V m[3][3];
};

// The product a * b in the library's order of summation (product_3x3 in
// frame_matrices.hpp): rows 0 and 1 of a column are summed left to right,
// (a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j, row 2 right to left,
// a_20 b_0j + (a_21 b_1j + a_22 b_2j).
template <typename V>
TEMPYX_INLINE Rows<V> product(const Rows<V>& a, const Rows<V>& b) {
  Rows<V> c;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) {
      c.m[i][j] = (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j];
    }
    c.m[2][j] = a.m[2][0] * b.m[0][j] + (a.m[2][1] * b.m[1][j] + a.m[2][2] * b.m[2][j]);
  }
  return c;
}

// The chain's angles that need no cosine first, in ChainTrig's order after
// o: o (mean obliquity), p, q, g, a, b, z, t, x; e (the equinox angle) needs
// cos(o) and comes after.
constexpr int FIRST_ANGLES = 9;

template <typename V>
TEMPYX_INLINE void first_angles(const V& px_arcsec, const V& py_arcsec, const V& gmst,
                                const V& delta_psi, const V& delta_epsilon, const V& mean_obliquity,
                                const V& centuries_tt, V (&angle)[FIRST_ANGLES]) {
  const PrecessionAngles<V> precession = precession_angles_iau1976(centuries_tt);
  V xp = px_arcsec;
  V yp = py_arcsec;
  to_radians(xp);
  to_radians(yp);
  angle[0] = mean_obliquity;                   // r1(eps), and cos(eps)
  angle[1] = -xp;                              // r2(-xp)
  angle[2] = -yp;                              // r1(-yp)
  angle[3] = gmst;                             // r3(gmst)
  angle[4] = -mean_obliquity - delta_epsilon;  // r1(-eps - d_eps)
  angle[5] = -delta_psi;                       // r3(-d_psi)
  angle[6] = -precession.z;                    // r3(-z)
  angle[7] = precession.theta;                 // r2(theta)
  angle[8] = -precession.zeta;                 // r3(-zeta)
}

// The cosines and sines of the chain's ten angles: the mean obliquity o,
// the pole -xp (p) and -yp (q), gmst (g), the equinox angle delta_psi cos(o)
// (e), -mean_obliquity - delta_epsilon (a), -delta_psi (b), and the
// precession angles -z (z), theta (t), -zeta (x).
template <typename V>
struct ChainTrig {
  CosSinOf<V> o, p, q, g, e, a, b, z, t, x;
};

// J2000 -> ITRF, by rows, from the chain's cosines and sines: the product
// polar motion * earth rotation * equinox * nutation * precession as
// itrf_to_j2000_written_out describes it.
template <typename V>
TEMPYX_INLINE Rows<V> j2000_to_itrf_rows(const ChainTrig<V>& trig) {
  const auto& o = trig.o;
  const auto& p = trig.p;
  const auto& q = trig.q;
  const auto& g = trig.g;
  const auto& e = trig.e;
  const auto& a = trig.a;
  const auto& b = trig.b;
  const auto& z = trig.z;
  const auto& t = trig.t;
  const auto& x = trig.x;

  // r2(p) * r1(q), then times r3(g) and r3(e): a product with r3(c, s) turns
  // columns 0 and 1 into (col0 c - col1 s, col0 s + col1 c), column 2 stays.
  const V w01 = p.s * q.s;
  const V w21 = -(p.c * q.s);
  const V g00 = p.c * g.c - w01 * g.s;
  const V g01 = p.c * g.s + w01 * g.c;
  const V g10 = -(q.c * g.s);
  const V g11 = q.c * g.c;
  const V g20 = p.s * g.c - w21 * g.s;
  const V g21 = p.s * g.s + w21 * g.c;
  const Rows<V> wge = {{{g00 * e.c - g01 * e.s, g00 * e.s + g01 * e.c, -(p.s * q.c)},
                        {g10 * e.c - g11 * e.s, g10 * e.s + g11 * e.c, q.s},
                        {g20 * e.c - g21 * e.s, g20 * e.s + g21 * e.c, p.c * q.c}}};
  // Nutation, (r1(a) * r3(b)) * r1(o).
  const V ab11 = a.c * b.c;
  const V ab21 = -(a.s * b.c);
  const Rows<V> nutation = {{{b.c, b.s * o.c, b.s * o.s},
                             {-(a.c * b.s), ab11 * o.c - a.s * o.s, ab11 * o.s + a.s * o.c},
                             {a.s * b.s, ab21 * o.c - a.c * o.s, ab21 * o.s + a.c * o.c}}};
  // Precession, (r3(z) * r2(t)) * r3(x).
  const V zt00 = z.c * t.c;
  const V zt10 = -(z.s * t.c);
  const Rows<V> precession = {{{zt00 * x.c - z.s * x.s, zt00 * x.s + z.s * x.c, -(z.c * t.s)},
                               {zt10 * x.c - z.c * x.s, zt10 * x.s + z.c * x.c, z.s * t.s},
                               {t.s * x.c, t.s * x.s, t.c}}};
  return product(product(wge, nutation), precession);
}

}  // namespace frame_chain

// J2000 -> ITRF by rows (the transpose of ITRF -> J2000) of each lane of V:
// polar_motion_matrix(px_arcsec, py_arcsec) * earth_rotation_matrix(gmst)
// * equinox_matrix(delta_psi, mean_obliquity) * nutation_matrix(...)
// * precession_matrix_iau1976(centuries_tt), as itrf_to_j2000_written_out
// (frame_matrices.hpp) forms it, the cosines and sines from Sines.  Returns
// the lanes (bit j for lane j; bit 0 for a double) whose nine entries are all
// finite and nonzero, those that written-out form may write.
template <typename V, typename Sines>
TEMPYX_INLINE unsigned j2000_to_itrf_of(const V& px_arcsec, const V& py_arcsec, const V& gmst,
                                        const V& delta_psi, const V& delta_epsilon,
                                        const V& mean_obliquity, const V& centuries_tt,
                                        frame_chain::Rows<V>& rows) {
  using namespace frame_chain;
  V angle[FIRST_ANGLES];
  first_angles(px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt,
               angle);
  V s[FIRST_ANGLES];
  V c[FIRST_ANGLES];
  if constexpr (platform::LANES_OF<V> == 1) {
    Sines::template sin_cos<0>(angle, s, c);
  } else {
    // Four instants' angles one lane group a call: the portable sines'
    // blocks of two lane groups made this chain 10 to 20% slower on aarch64
    // (measured under qemu), and no faster on x86-64.
    for (int k = 0; k < FIRST_ANGLES; ++k) {
      const V one[1] = {angle[k]};
      V one_s[1];
      V one_c[1];
      Sines::template sin_cos<0>(one, one_s, one_c);
      s[k] = one_s[0];
      c[k] = one_c[0];
    }
  }
  const V equinox[1] = {delta_psi * c[0]};
  V equinox_s[1];
  V equinox_c[1];
  Sines::template sin_cos<0>(equinox, equinox_s, equinox_c);
  const ChainTrig<V> trig = {
      {c[0], s[0]}, {c[1], s[1]}, {c[2], s[2]}, {c[3], s[3]}, {equinox_c[0], equinox_s[0]},
      {c[4], s[4]}, {c[5], s[5]}, {c[6], s[6]}, {c[7], s[7]}, {c[8], s[8]}};
  rows = j2000_to_itrf_rows(trig);
  return platform::finite_nonzero(rows.m[0]) & platform::finite_nonzero(rows.m[1]) &
         platform::finite_nonzero(rows.m[2]);
}

}  // namespace tempyx
