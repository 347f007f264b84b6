// Writes, for N instants spread evenly from 1990-01-01 to 2030-01-01 (UTC),
// GAST, the nutation and the six frame matrices as tempyx computes them on
// this machine and build, as raw little-endian doubles: per instant the eight
// doubles gast, gmst, delta_psi, delta_epsilon, mean_obliquity, jd_tt, px,
// py, then the seven calendar fields (int32), then gtod_to_itrf,
// teme_to_gtod, tod_to_teme, mod_to_tod, j2000_to_mod and itrf_to_j2000
// (column-major, nine doubles each).  tools/platform_agreement.py compares
// two such files (say an AVX2 build's and a portable or aarch64 build's).
//
//   platform_dump OUT_FILE [N = 100000]

#include <cstdio>
#include <cstdlib>

#include "tempyx/tempyx.hpp"

namespace {

template <typename T>
void put(std::FILE* out, const T& value) {
  std::fwrite(&value, sizeof value, 1, out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: platform_dump OUT_FILE [N]\n");
    return 2;
  }
  const int n = argc > 2 ? std::atoi(argv[2]) : 100000;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  const tempyx::DateTimeArray instants =
      tempyx::datetime_linspace(tempyx::DateTime(1990, 1, 1), tempyx::DateTime(2030, 1, 1), n);
  for (const tempyx::DateTime& t : instants.datetimes) {
    for (double v :
         {t.gast, t.gmst, t.delta_psi, t.delta_epsilon, t.mean_obliquity, t.jd_tt, t.px, t.py}) {
      put(out, v);
    }
    for (int32_t v : {t.year, t.month, t.day, t.hour, t.minute, t.second, t.nanosecond}) {
      put(out, v);
    }
    for (const Eigen::Matrix3d& m : {t.gtod_to_itrf(), t.teme_to_gtod(), t.tod_to_teme(),
                                     t.mod_to_tod(), t.j2000_to_mod(), t.itrf_to_j2000()}) {
      put(out, m);
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
