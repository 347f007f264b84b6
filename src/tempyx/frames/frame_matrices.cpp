#include "tempyx/frames/frame_matrices.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/rotations.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

namespace {

// TRIG_LANES doubles, one instant per lane (platform/lanes.hpp): lane-wise
// + - * / round exactly as the scalar operations do, so each lane of a Lanes
// evaluation is bit for bit the double evaluation of the same template.
using Lanes = platform::Lanes4;
static_assert(TRIG_LANES == platform::LANES, "one instant per lane");

// Arcseconds to radians through degrees, in place: / 3600, then * pi / 180.
template <typename Real>
TEMPYX_INLINE void to_radians(Real& arcseconds) {
  arcseconds = arcseconds / 3600 * PI / 180;
}

double arcseconds_to_radians(double arcseconds) {
  to_radians(arcseconds);
  return arcseconds;
}

// c = cube_as_pow(t), lane by lane.
TEMPYX_INLINE void cube(const double& t, double& c) { c = cube_as_pow(t); }
TEMPYX_INLINE void cube(const Lanes& t, Lanes& c) {
  for (int j = 0; j < TRIG_LANES; ++j) c[j] = cube_as_pow(t[j]);
}

// The IAU 1976 precession angles zeta, z and theta, radians.
template <typename Real>
struct PrecessionAngles {
  Real zeta;
  Real z;
  Real theta;
};

template <typename Real>
TEMPYX_INLINE PrecessionAngles<Real> precession_angles_iau1976(const Real& centuries_tt) {
  const Real t = centuries_tt;
  const Real t2 = t * t;
  Real t3;
  cube(t, t3);
  PrecessionAngles<Real> angles = {2306.2181 * t + 0.30188 * t2 + 0.017998 * t3,
                                   2306.2181 * t + 1.09468 * t2 + 0.018203 * t3,
                                   2004.3109 * t - 0.42665 * t2 - 0.041833 * t3};
  to_radians(angles.zeta);
  to_radians(angles.z);
  to_radians(angles.theta);
  return angles;
}

// A 3 x 3 matrix by rows, m[row][column].
template <typename Real>
struct Rows {
  Real m[3][3];
};

// The product a * b in the library's order of summation (product_3x3 in
// frame_matrices.hpp): rows 0 and 1 of a column are summed left to right,
// (a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j, row 2 right to left,
// a_20 b_0j + (a_21 b_1j + a_22 b_2j).
template <typename Real>
TEMPYX_INLINE Rows<Real> product(const Rows<Real>& a, const Rows<Real>& b) {
  Rows<Real> c;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) {
      c.m[i][j] = (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j];
    }
    c.m[2][j] = a.m[2][0] * b.m[0][j] + (a.m[2][1] * b.m[1][j] + a.m[2][2] * b.m[2][j]);
  }
  return c;
}

Rows<double> rows_of(const Eigen::Matrix3d& a) {
  Rows<double> r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = a(i, j);
  }
  return r;
}

}  // namespace

Eigen::Matrix3d product_3x3(const Eigen::Matrix3d& a, const Eigen::Matrix3d& b) {
  const Rows<double> c = product(rows_of(a), rows_of(b));
  Eigen::Matrix3d result;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) result(i, j) = c.m[i][j];
  }
  return result;
}

Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec) {
  const double xp = arcseconds_to_radians(px_arcsec);
  const double yp = arcseconds_to_radians(py_arcsec);
  return product_3x3(rot2(-xp), rot1(-yp));
}

Eigen::Matrix3d earth_rotation_matrix(double gmst) { return rot3(gmst); }

Eigen::Matrix3d equinox_matrix(double delta_psi, double mean_obliquity) {
  return rot3(delta_psi * cos_of(mean_obliquity));
}

Eigen::Matrix3d equinox_matrix(double delta_psi, const CosSin& mean_obliquity) {
  return rot3(delta_psi * mean_obliquity.c);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, double delta_epsilon, double delta_psi) {
  return nutation_matrix(mean_obliquity, cos_sin(mean_obliquity), delta_epsilon, delta_psi);
}

Eigen::Matrix3d nutation_matrix(double mean_obliquity, const CosSin& mean_obliquity_cos_sin,
                                double delta_epsilon, double delta_psi) {
  const Eigen::Matrix3d a = product_3x3(rot1(-mean_obliquity - delta_epsilon), rot3(-delta_psi));
  return product_3x3(a, rot1(mean_obliquity_cos_sin));
}

Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt) {
  const PrecessionAngles<double> angles = precession_angles_iau1976(centuries_tt);
  const Eigen::Matrix3d a = product_3x3(rot3(-angles.z), rot2(angles.theta));
  return product_3x3(a, rot3(-angles.zeta));
}

namespace {

// The chain's angles that need no cosine first, in ChainTrig's order after
// o: o (mean obliquity), p, q, g, a, b, z, t, x; e (the equinox angle) needs
// cos(o) and comes after.
constexpr int FIRST_ANGLES = 9;

template <typename Real>
TEMPYX_INLINE void first_angles(const Real& px_arcsec, const Real& py_arcsec, const Real& gmst,
                                const Real& delta_psi, const Real& delta_epsilon,
                                const Real& mean_obliquity, const Real& centuries_tt,
                                Real (&angle)[FIRST_ANGLES]) {
  const PrecessionAngles<Real> precession = precession_angles_iau1976(centuries_tt);
  Real xp = px_arcsec;
  Real yp = py_arcsec;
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

// The cosines and sines of the chain's ten angles (cos_sin of each): the
// mean obliquity o, the pole -xp (p) and -yp (q), gmst (g), the equinox
// angle delta_psi cos(o) (e), -mean_obliquity - delta_epsilon (a),
// -delta_psi (b), and the precession angles -z (z), theta (t), -zeta (x).
struct ChainTrig {
  CosSin o, p, q, g, e, a, b, z, t, x;
};

// CosSin and ChainTrig of one instant per lane.
struct CosSinLanes {
  Lanes c;
  Lanes s;
};

struct ChainTrigLanes {
  CosSinLanes o, p, q, g, e, a, b, z, t, x;
};

// The chain's cosines and sines in ChainTrig's order, from the first angles'
// and the equinox angle's.
template <typename Trig, typename Pair>
TEMPYX_INLINE Trig chain_trig(const Pair (&first)[FIRST_ANGLES], const Pair& e) {
  return Trig{first[0], first[1], first[2], first[3], e,
              first[4], first[5], first[6], first[7], first[8]};
}

// J2000 -> ITRF, by rows, from the chain's cosines and sines: the product
// polar motion * earth rotation * equinox * nutation * precession as
// itrf_to_j2000_written_out describes it.
template <typename Real, typename Trig>
TEMPYX_INLINE Rows<Real> j2000_to_itrf_rows(const Trig& trig) {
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
  const Real w01 = p.s * q.s;
  const Real w21 = -(p.c * q.s);
  const Real g00 = p.c * g.c - w01 * g.s;
  const Real g01 = p.c * g.s + w01 * g.c;
  const Real g10 = -(q.c * g.s);
  const Real g11 = q.c * g.c;
  const Real g20 = p.s * g.c - w21 * g.s;
  const Real g21 = p.s * g.s + w21 * g.c;
  const Rows<Real> wge = {{{g00 * e.c - g01 * e.s, g00 * e.s + g01 * e.c, -(p.s * q.c)},
                           {g10 * e.c - g11 * e.s, g10 * e.s + g11 * e.c, q.s},
                           {g20 * e.c - g21 * e.s, g20 * e.s + g21 * e.c, p.c * q.c}}};
  // Nutation, (r1(a) * r3(b)) * r1(o).
  const Real ab11 = a.c * b.c;
  const Real ab21 = -(a.s * b.c);
  const Rows<Real> nutation = {{{b.c, b.s * o.c, b.s * o.s},
                                {-(a.c * b.s), ab11 * o.c - a.s * o.s, ab11 * o.s + a.s * o.c},
                                {a.s * b.s, ab21 * o.c - a.c * o.s, ab21 * o.s + a.c * o.c}}};
  // Precession, (r3(z) * r2(t)) * r3(x).
  const Real zt00 = z.c * t.c;
  const Real zt10 = -(z.s * t.c);
  const Rows<Real> precession = {{{zt00 * x.c - z.s * x.s, zt00 * x.s + z.s * x.c, -(z.c * t.s)},
                                  {zt10 * x.c - z.c * x.s, zt10 * x.s + z.c * x.c, z.s * t.s},
                                  {t.s * x.c, t.s * x.s, t.c}}};
  return product(product(wge, nutation), precession);
}

// {cos x, sin x} of each lane, as cos_of and sin_of give them.
TEMPYX_INLINE CosSinLanes cos_sin_lanes(const Lanes& x) {
  double angles[TRIG_LANES];
  double c[TRIG_LANES];
  double s[TRIG_LANES];
  std::memcpy(angles, &x, sizeof angles);
  platform::sin_cos4(angles, s, c);
  CosSinLanes result;
  std::memcpy(&result.c, c, sizeof c);
  std::memcpy(&result.s, s, sizeof s);
  return result;
}

// ChainTrig of one instant: four angles per platform sin_cos4 call,
// each as cos_sin would give it alone.
ChainTrig chain_trig_of(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                        double delta_epsilon, double mean_obliquity, double centuries_tt) {
  double angle[FIRST_ANGLES];
  first_angles(px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt,
               angle);
  CosSin first[FIRST_ANGLES];
  for (int k = 0; k < FIRST_ANGLES; k += TRIG_LANES) {
    double quad[TRIG_LANES];
    for (int j = 0; j < TRIG_LANES; ++j) quad[j] = angle[k + j < FIRST_ANGLES ? k + j : k];
    double c[TRIG_LANES];
    double s[TRIG_LANES];
    platform::sin_cos4(quad, s, c);
    for (int j = 0; j < TRIG_LANES && k + j < FIRST_ANGLES; ++j) first[k + j] = CosSin{c[j], s[j]};
  }
  return chain_trig<ChainTrig>(first, cos_sin(delta_psi * first[0].c));
}

}  // namespace

bool itrf_to_j2000_written_out(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                               double delta_epsilon, double mean_obliquity, double centuries_tt,
                               Eigen::Matrix3d& result) {
  const Rows<double> j2000_to_itrf = j2000_to_itrf_rows<double>(chain_trig_of(
      px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt));
  bool generic = true;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const double magnitude = std::fabs(j2000_to_itrf.m[j][i]);
      generic &= magnitude > 0 && magnitude <= std::numeric_limits<double>::max();
    }
  }
  if (!generic) return false;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) result(i, j) = j2000_to_itrf.m[j][i];
  }
  return true;
}

// Compiled twice where the platform multiversions, chosen once per process
// by the CPU: with AVX2 one vector operation serves the four instants.
// Without FMA in either.
TEMPYX_KERNEL unsigned itrf_to_j2000_written_out_lanes(const ChainInputs (&in)[TRIG_LANES],
                                                       Eigen::Matrix3d* out) {
  Lanes px, py, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt;
  for (int j = 0; j < TRIG_LANES; ++j) {
    px[j] = in[j].px_arcsec;
    py[j] = in[j].py_arcsec;
    gmst[j] = in[j].gmst;
    delta_psi[j] = in[j].delta_psi;
    delta_epsilon[j] = in[j].delta_epsilon;
    mean_obliquity[j] = in[j].mean_obliquity;
    centuries_tt[j] = in[j].centuries_tt;
  }
  Lanes angle[FIRST_ANGLES];
  first_angles(px, py, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt, angle);
  CosSinLanes first[FIRST_ANGLES];
  for (int k = 0; k < FIRST_ANGLES; ++k) first[k] = cos_sin_lanes(angle[k]);
  const CosSinLanes equinox = cos_sin_lanes(delta_psi * first[0].c);
  const Rows<Lanes> rows = j2000_to_itrf_rows<Lanes>(chain_trig<ChainTrigLanes>(first, equinox));

  // Lanes whose nine entries are all finite and nonzero, as in the scalar form.
  const unsigned generic = platform::finite_nonzero_lanes(rows.m[0]) &
                           platform::finite_nonzero_lanes(rows.m[1]) &
                           platform::finite_nonzero_lanes(rows.m[2]);
  unsigned written = 0;
  for (int lane = 0; lane < TRIG_LANES; ++lane) {
    if ((generic & (1u << lane)) == 0) continue;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) out[lane](i, j) = rows.m[j][i][lane];
    }
    written |= 1u << lane;
  }
  return written;
}

}  // namespace tempyx
