// The frames layer's kernels instantiated once per CPU form
// (TEMPYX_FOR_EACH_CPU, platform/math.hpp): the nutation series
// (nutation_kernel.hpp) and the frame chain (frame_chain.hpp), for one
// instant and for platform::LANES, each version compiled for its CPU level
// with its source of sines and cosines.  The forms differ only through those
// sines and cosines, by a few units in their last place.

#include <array>
#include <cmath>
#include <limits>

#include "tempyx/frames/cube.hpp"
#include "tempyx/frames/frame_chain.hpp"
#include "tempyx/frames/frame_matrices.hpp"
#include "tempyx/frames/nutation.hpp"
#include "tempyx/frames/nutation_kernel.hpp"
#include "tempyx/platform/lanes.hpp"
#include "tempyx/platform/math.hpp"

namespace tempyx {

using platform::LANES;
using platform::Lanes4;

namespace detail {

// External linkage, so that clang does not take the AVX2 versions for
// functions it calls unused.

TEMPYX_FOR_EACH_CPU(NutationTerms, nutation_terms_for_cpu,
                    (double centuries_tt, double centuries_cubed), {
                      NutationTerms terms;
                      nutation_terms_of<double, Sines>(centuries_tt, centuries_cubed, terms);
                      return terms;
                    })

TEMPYX_FOR_EACH_CPU(void, nutation_terms_batch_for_cpu,
                    (const double (&centuries_tt)[LANES], const double (&centuries_cubed)[LANES],
                     NutationTerms (&terms)[LANES]),
                    {
                      Lanes4 t;
                      Lanes4 t3;
                      std::memcpy(&t, centuries_tt, sizeof t);
                      std::memcpy(&t3, centuries_cubed, sizeof t3);
                      NutationTermsOf<Lanes4> lanes;
                      nutation_terms_of<Lanes4, Sines>(t, t3, lanes);
                      for (int j = 0; j < LANES; ++j) {
                        // The kernel fills one vector per quantity with an instant in each lane;
                        // this turns that into one struct per instant, lane j going to terms[j].
                        // The braces fill by position, so the values must stay in the order of the
                        // struct's fields.
                        terms[j] = NutationTerms{lanes.delta_psi[j], lanes.delta_epsilon[j],
                                                 lanes.omega[j], lanes.sin_omega[j]};
                      }
                    })

TEMPYX_FOR_EACH_CPU(bool, itrf_to_j2000_for_cpu,
                    (double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                     double delta_epsilon, double mean_obliquity, double centuries_tt,
                     Eigen::Matrix3d& result),
                    {
                      frame_chain::Rows<double> rows;
                      if (!j2000_to_itrf_of<double, Sines>(px_arcsec, py_arcsec, gmst, delta_psi,
                                                           delta_epsilon, mean_obliquity,
                                                           centuries_tt, rows)) {
                        // For one instant the kernel's mask has just bit 0, clear when some entry
                        // is zero, infinite or NaN. Leaving here, before the first write, keeps
                        // result as the caller had it. With every angle and centuries_tt zero, for
                        // instance, entry (0, 1) of the chain comes out zero and the answer is
                        // false.
                        return false;
                      }
                      for (int i = 0; i < 3; ++i) {
                        // The kernel forms J2000 -> ITRF, and the inverse of a rotation is its
                        // transpose, so the indices are swapped: rows.m[0][2] lands in result(2,
                        // 0).
                        for (int j = 0; j < 3; ++j) result(i, j) = rows.m[j][i];
                      }
                      return true;
                    })

TEMPYX_FOR_EACH_CPU(unsigned, itrf_to_j2000_lanes_for_cpu,
                    (const ChainInputs (&in)[LANES], Eigen::Matrix3d* out), {
                      Lanes4 px, py, gmst, delta_psi, delta_epsilon, mean_obliquity, centuries_tt;
                      for (int j = 0; j < LANES; ++j) {
                        // Each input gets its own vector, with instant j in lane j of all seven.
                        // Every lane is read and computed, so all LANES elements of in must hold
                        // values, even those whose result the caller will not use.
                        px[j] = in[j].px_arcsec;
                        py[j] = in[j].py_arcsec;
                        gmst[j] = in[j].gmst;
                        delta_psi[j] = in[j].delta_psi;
                        delta_epsilon[j] = in[j].delta_epsilon;
                        mean_obliquity[j] = in[j].mean_obliquity;
                        centuries_tt[j] = in[j].centuries_tt;
                      }
                      frame_chain::Rows<Lanes4> rows;
                      const unsigned generic =
                          j2000_to_itrf_of<Lanes4, Sines>(px, py, gmst, delta_psi, delta_epsilon,
                                                          mean_obliquity, centuries_tt, rows);
                      for (int lane = 0; lane < LANES; ++lane) {
                        // A clear bit leaves that instant's matrix unwritten without holding back
                        // the others: a mask of 11 (binary 1011) fills out[0], out[1] and out[3]
                        // and skips out[2].
                        if ((generic & (1u << lane)) == 0) continue;
                        for (int i = 0; i < 3; ++i) {
                          // Transposed as in the one-instant form, taking a single lane from each
                          // vector entry.
                          for (int j = 0; j < 3; ++j) out[lane](i, j) = rows.m[j][i][lane];
                        }
                      }
                      return generic;
                    })

}  // namespace detail

NutationTerms nutation_iau1980_terms(double centuries_tt, double centuries_cubed) {
  return detail::nutation_terms_for_cpu(centuries_tt, centuries_cubed);
}

// The arrays are copied whole into vectors, so a caller with fewer than LANES instants must still
// fill the remaining elements.
void nutation_iau1980_terms_batch(const double (&centuries_tt)[LANES],
                                  const double (&centuries_cubed)[LANES],
                                  NutationTerms (&terms)[LANES]) {
  detail::nutation_terms_batch_for_cpu(centuries_tt, centuries_cubed, terms);
}

std::array<double, 2> nutation_iau1980(double centuries_tt) {
  // The cube is formed here because the kernel takes T^3 as an argument; a caller that already has
  // it can use nutation_iau1980_terms and get the same bits, provided its cube is cube_as_pow's.
  const NutationTerms n = detail::nutation_terms_for_cpu(centuries_tt, cube_as_pow(centuries_tt));
  return {n.delta_psi, n.delta_epsilon};
}

bool itrf_to_j2000_written_out(double px_arcsec, double py_arcsec, double gmst, double delta_psi,
                               double delta_epsilon, double mean_obliquity, double centuries_tt,
                               Eigen::Matrix3d& result) {
  return detail::itrf_to_j2000_for_cpu(px_arcsec, py_arcsec, gmst, delta_psi, delta_epsilon,
                                       mean_obliquity, centuries_tt, result);
}

// Any lane may pass, so out needs room for LANES matrices. The mask must be checked before they
// are read, since a lane whose bit is clear still holds what was there before the call.
unsigned itrf_to_j2000_written_out_lanes(const ChainInputs (&in)[LANES], Eigen::Matrix3d* out) {
  return detail::itrf_to_j2000_lanes_for_cpu(in, out);
}

}  // namespace tempyx
