// Globals of a native program that use tempyx while they are initialised,
// before main and before any initialiser of the library could have run (this
// file's objects come first on the link line): instants from calendar fields,
// the clock and a Julian date, and the built-in table columns.  main checks
// that every one of them saw the tables complete.

#include <array>
#include <cmath>
#include <cstdio>
#include <tempyx/tempyx.hpp>

namespace {

const tempyx::DateTime AT_J2000(2000, 1, 1, 12);
const tempyx::DateTime NOW = tempyx::now();
const tempyx::DateTime FIRST_DAY_OF_2017 = tempyx::jd_to_datetime(2457754.5);
const tempyx::DateTime BEFORE_THE_TABLES = tempyx::jd_to_datetime(2400000.5);  // 1858-11-17
const double FIRST_LEAP_JD = tempyx::LEAP_JDS[0];
const double LAST_TAI_MINUS_UTC = tempyx::TAI_MINUS_UTC[tempyx::TAI_MINUS_UTC.size() - 1];
const double LARGEST_LONGITUDE_AMPLITUDE = tempyx::P6.vector().cwiseAbs().maxCoeff();
const double NODE_MULTIPLIER_SUM = tempyx::POMEGA.vector().sum();
const std::array<double, 2> DIRECT_NUTATION_AT_J2000 = tempyx::nutation_iau1980_direct(0.0);

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "FAIL: %s\n", what);
  ++failures;
}

}  // namespace

int main() {
  const tempyx::DateTime in_main(2000, 1, 1, 12);
  check(AT_J2000.jd_utc == 2451545.0, "global instant: jd_utc");
  check(AT_J2000.tai_minus_utc == 32.0, "global instant: TAI - UTC");
  check(AT_J2000.ut1_minus_utc == in_main.ut1_minus_utc && AT_J2000.px == in_main.px,
        "global instant: Earth orientation");
  check(AT_J2000.delta_psi == in_main.delta_psi && AT_J2000.gast == in_main.gast,
        "global instant: nutation and GAST");
  check(std::abs(AT_J2000.delta_psi + 6.75e-5) < 1e-7, "global instant: delta psi");
  check(NOW.year >= 2024 && NOW.tai_minus_utc == 37.0, "global clock reading");
  check(FIRST_DAY_OF_2017.year == 2017 && FIRST_DAY_OF_2017.month == 1 &&
            FIRST_DAY_OF_2017.day == 1 && FIRST_DAY_OF_2017.tai_minus_utc == 37.0,
        "global instant from a Julian date");
  check(BEFORE_THE_TABLES.tai_minus_utc == 10.0, "global instant before the leap-second table");
  check(FIRST_LEAP_JD == 2441317.5 && LAST_TAI_MINUS_UTC == 37.0, "leap-second columns");
  check(LARGEST_LONGITUDE_AMPLITUDE == 171996.0, "nutation amplitude column");
  check(NODE_MULTIPLIER_SUM == tempyx::POMEGA.vector().sum() && NODE_MULTIPLIER_SUM > 0,
        "nutation multiplier column");
  check(DIRECT_NUTATION_AT_J2000 == tempyx::nutation_iau1980_direct(0.0),
        "term-by-term nutation series");
  if (failures == 0) std::printf("globals before main: ok\n");
  return failures == 0 ? 0 : 1;
}
