// tempyx from C++: one instant on its four time scales, its sidereal times and
// the ITRF -> J2000 rotation, a calendar step with a TimeDelta, and a station
// turned from Earth-fixed to celestial axes.

#include <Eigen/Core>
#include <cmath>
#include <cstdio>
#include <tempyx/tempyx.hpp>

int main() {
  const tempyx::DateTime j2000(2000, 1, 1, 12);  // 2000-01-01 12:00:00 UTC
  std::printf("instant        %s\n", tempyx::to_string(j2000).c_str());
  std::printf("jd_utc         %.9f\n", j2000.jd_utc);
  std::printf("jd_ut1         %.9f\n", j2000.jd_ut1);
  std::printf("jd_tai         %.9f\n", j2000.jd_tai);
  std::printf("jd_tt          %.9f\n", j2000.jd_tt);
  std::printf("mjd_utc        %.9f\n", j2000.mjd_utc);
  std::printf("tai_minus_utc  %.1f s\n", j2000.tai_minus_utc);
  std::printf("ut1_minus_utc  %.7f s\n", j2000.ut1_minus_utc);
  std::printf("gmst           %.9f rad\n", j2000.gmst);
  std::printf("gast           %.9f rad\n", j2000.gast);

  const Eigen::Matrix3d m = j2000.itrf_to_j2000();
  std::printf("itrf_to_j2000\n");
  for (int row = 0; row < 3; ++row) {
    std::printf("  %+.12f %+.12f %+.12f\n", m(row, 0), m(row, 1), m(row, 2));
  }

  // Calendar arithmetic works field by field: January 31 plus one month is
  // "February 31", the same instant as March 2.
  const tempyx::DateTime later = tempyx::DateTime(2024, 1, 31) + tempyx::months(1);
  const tempyx::TimeDelta step{0, 0, 1, 6, 0, 0, 0};  // 1 day 6 hours
  const tempyx::DateTime after_step = later + step;
  std::printf("2024-1-31 + 1 month      %s (jd_utc %.1f)\n", tempyx::to_string(later).c_str(),
              later.jd_utc);
  std::printf("+ %s  %s\n", tempyx::to_string(step).c_str(), tempyx::to_string(after_step).c_str());
  std::printf("step length    %.1f s\n", tempyx::total_seconds(step));
  std::printf("from jd 2455362.7708333335  %s\n",
              tempyx::to_string(tempyx::jd_to_datetime(2455362.7708333335)).c_str());

  // A station on the equator at 15 deg east, turned into J2000 axes (km).
  const double longitude = tempyx::deg_to_rad(15.0);
  const Eigen::Vector3d station_itrf(6378.137 * std::cos(longitude), 6378.137 * std::sin(longitude),
                                     0.0);
  const Eigen::Vector3d station_j2000 = m * station_itrf;
  std::printf("station J2000  %.6f %.6f %.6f km\n", station_j2000.x(), station_j2000.y(),
              station_j2000.z());
  std::printf("local apparent sidereal time  %.9f rad\n", j2000.gast + longitude);
  return 0;
}
