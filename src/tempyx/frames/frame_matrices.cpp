#include "tempyx/frames/frame_matrices.hpp"

#include <cmath>
#include <limits>

#include "tempyx/data/constants.hpp"
#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/rotations.hpp"

namespace tempyx {

namespace {
// Arcseconds to radians through degrees: / 3600, then * pi / 180.
double arcseconds_to_radians(double arcseconds) { return arcseconds / 3600 * PI / 180; }

// The IAU 1976 precession angles zeta, z and theta, radians.
struct PrecessionAngles {
  double zeta;
  double z;
  double theta;
};

PrecessionAngles precession_angles_iau1976(double centuries_tt) {
  const double t = centuries_tt;
  const double t2 = t * t;
  const double t3 = cube_as_pow(t);
  return {arcseconds_to_radians(2306.2181 * t + 0.30188 * t2 + 0.017998 * t3),
          arcseconds_to_radians(2306.2181 * t + 1.09468 * t2 + 0.018203 * t3),
          arcseconds_to_radians(2004.3109 * t - 0.42665 * t2 - 0.041833 * t3)};
}

// A 3 x 3 matrix by rows, m[row][column].
struct Rows {
  double m[3][3];
};

// The product a * b rounded as Eigen's fixed-size 3 x 3 product rounds it
// (without fused multiply-adds): rows 0 and 1 of a column are summed left to
// right, (a_i0 b_0j + a_i1 b_1j) + a_i2 b_2j, row 2 right to left,
// a_20 b_0j + (a_21 b_1j + a_22 b_2j).
Rows product(const Rows& a, const Rows& b) {
  Rows c;
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 2; ++i) {
      c.m[i][j] = (a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j];
    }
    c.m[2][j] = a.m[2][0] * b.m[0][j] + (a.m[2][1] * b.m[1][j] + a.m[2][2] * b.m[2][j]);
  }
  return c;
}

}  // namespace

Eigen::Matrix3d polar_motion_matrix(double px_arcsec, double py_arcsec) {
  const double xp = arcseconds_to_radians(px_arcsec);
  const double yp = arcseconds_to_radians(py_arcsec);
  return rot2(-xp) * rot1(-yp);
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
  const Eigen::Matrix3d a = rot1(-mean_obliquity - delta_epsilon) * rot3(-delta_psi);
  return a * rot1(mean_obliquity_cos_sin);
}

Eigen::Matrix3d precession_matrix_iau1976(double centuries_tt) {
  const PrecessionAngles angles = precession_angles_iau1976(centuries_tt);
  const Eigen::Matrix3d a = rot3(-angles.z) * rot2(angles.theta);
  return a * rot3(-angles.zeta);
}

namespace {

// The chain's angles that need no cosine first, in ChainTrig's order after
// o: o (mean obliquity), p, q, g, a, b, z, t, x; e (the equinox angle) needs
// cos(o) and comes after.
constexpr int FIRST_ANGLES = 9;

void first_angles(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                  double delta_epsilon, double mean_obliquity, double centuries_tt,
                  double (&angle)[FIRST_ANGLES]) {
  const PrecessionAngles precession = precession_angles_iau1976(centuries_tt);
  angle[0] = mean_obliquity;                     // r1(eps), and cos(eps)
  angle[1] = -arcseconds_to_radians(px_arcsec);  // r2(-xp)
  angle[2] = -arcseconds_to_radians(py_arcsec);  // r1(-yp)
  angle[3] = gmst;                               // r3(gmst)
  angle[4] = -mean_obliquity - delta_epsilon;    // r1(-eps - d_eps)
  angle[5] = -delta_psi;                         // r3(-d_psi)
  angle[6] = -precession.z;                      // r3(-z)
  angle[7] = precession.theta;                   // r2(theta)
  angle[8] = -precession.zeta;                   // r3(-zeta)
}

ChainTrig chain_trig(const CosSin (&first)[FIRST_ANGLES], const CosSin& e) {
  return ChainTrig{first[0], first[1], first[2], first[3], e,
                   first[4], first[5], first[6], first[7], first[8]};
}

}  // namespace

ChainTrig itrf_to_j2000_trig(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                             double delta_epsilon, double mean_obliquity, double centuries_tt) {
  double angle[FIRST_ANGLES];
  first_angles(px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt,
               angle);
  // Four angles per call, as cos_sin would give each alone.
  CosSin first[FIRST_ANGLES];
  for (int k = 0; k < FIRST_ANGLES; k += TRIG_LANES) {
    double quad[TRIG_LANES];
    for (int j = 0; j < TRIG_LANES; ++j) quad[j] = angle[k + j < FIRST_ANGLES ? k + j : k];
    double c[TRIG_LANES];
    double s[TRIG_LANES];
    cos_lanes(quad, c);
    sin_lanes(quad, s);
    for (int j = 0; j < TRIG_LANES && k + j < FIRST_ANGLES; ++j) first[k + j] = CosSin{c[j], s[j]};
  }
  return chain_trig(first, cos_sin(delta_psi * first[0].c));
}

void itrf_to_j2000_trig_lanes(const ChainInputs (&in)[TRIG_LANES], ChainTrig (&out)[TRIG_LANES]) {
  double angle[FIRST_ANGLES][TRIG_LANES];
  for (int j = 0; j < TRIG_LANES; ++j) {
    double a[FIRST_ANGLES];
    first_angles(in[j].px_arcsec, in[j].py_arcsec, in[j].gmst, in[j].delta_psi, in[j].delta_epsilon,
                 in[j].mean_obliquity, in[j].centuries_tt, a);
    for (int k = 0; k < FIRST_ANGLES; ++k) angle[k][j] = a[k];
  }
  CosSin first[TRIG_LANES][FIRST_ANGLES];
  double c[TRIG_LANES];
  double s[TRIG_LANES];
  for (int k = 0; k < FIRST_ANGLES; ++k) {
    cos_lanes(angle[k], c);
    sin_lanes(angle[k], s);
    for (int j = 0; j < TRIG_LANES; ++j) first[j][k] = CosSin{c[j], s[j]};
  }
  double equinox[TRIG_LANES];
  for (int j = 0; j < TRIG_LANES; ++j) equinox[j] = in[j].delta_psi * first[j][0].c;
  cos_lanes(equinox, c);
  sin_lanes(equinox, s);
  for (int j = 0; j < TRIG_LANES; ++j) out[j] = chain_trig(first[j], CosSin{c[j], s[j]});
}

bool itrf_to_j2000_written_out(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                               double delta_epsilon, double mean_obliquity, double centuries_tt,
                               Eigen::Matrix3d& result) {
  return itrf_to_j2000_written_out(itrf_to_j2000_trig(px_arcsec, py_arcsec, gmst, delta_psi,
                                                      delta_epsilon, mean_obliquity, centuries_tt),
                                   result);
}

bool itrf_to_j2000_written_out(const ChainTrig& trig, Eigen::Matrix3d& result) {
  const CosSin& o = trig.o;
  const CosSin& p = trig.p;
  const CosSin& q = trig.q;
  const CosSin& g = trig.g;
  const CosSin& e = trig.e;
  const CosSin& a = trig.a;
  const CosSin& b = trig.b;
  const CosSin& z = trig.z;
  const CosSin& t = trig.t;
  const CosSin& x = trig.x;

  // r2(p) * r1(q), then times r3(g) and r3(e): a product with r3(c, s) turns
  // columns 0 and 1 into (col0 c - col1 s, col0 s + col1 c), column 2 stays.
  const double w01 = p.s * q.s;
  const double w21 = -(p.c * q.s);
  const double g00 = p.c * g.c - w01 * g.s;
  const double g01 = p.c * g.s + w01 * g.c;
  const double g10 = -(q.c * g.s);
  const double g11 = q.c * g.c;
  const double g20 = p.s * g.c - w21 * g.s;
  const double g21 = p.s * g.s + w21 * g.c;
  const Rows wge = {{{g00 * e.c - g01 * e.s, g00 * e.s + g01 * e.c, -(p.s * q.c)},
                     {g10 * e.c - g11 * e.s, g10 * e.s + g11 * e.c, q.s},
                     {g20 * e.c - g21 * e.s, g20 * e.s + g21 * e.c, p.c * q.c}}};
  // Nutation, (r1(a) * r3(b)) * r1(o).
  const double ab11 = a.c * b.c;
  const double ab21 = -(a.s * b.c);
  const Rows nutation = {{{b.c, b.s * o.c, b.s * o.s},
                          {-(a.c * b.s), ab11 * o.c - a.s * o.s, ab11 * o.s + a.s * o.c},
                          {a.s * b.s, ab21 * o.c - a.c * o.s, ab21 * o.s + a.c * o.c}}};
  // Precession, (r3(z) * r2(t)) * r3(x).
  const double zt00 = z.c * t.c;
  const double zt10 = -(z.s * t.c);
  const Rows precession = {{{zt00 * x.c - z.s * x.s, zt00 * x.s + z.s * x.c, -(z.c * t.s)},
                            {zt10 * x.c - z.c * x.s, zt10 * x.s + z.c * x.c, z.s * t.s},
                            {t.s * x.c, t.s * x.s, t.c}}};
  const Rows j2000_to_itrf = product(product(wge, nutation), precession);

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

}  // namespace tempyx
