"""A short tour of tempyx: instants on four time scales, sidereal time, and
the rotation from the Earth-fixed ITRF frame to J2000."""

import math

import tempyx


def describe(t: tempyx.DateTime) -> None:
    print(f"{t}  (UTC)")
    print(f"  JD  UTC {t.jd_utc:.8f}  UT1 {t.jd_ut1:.8f}  TAI {t.jd_tai:.8f}  TT {t.jd_tt:.8f}")
    print(f"  MJD UTC {t.mjd_utc:.8f}  UT1 {t.mjd_ut1:.8f}  TAI {t.mjd_tai:.8f}  TT {t.mjd_tt:.8f}")
    print(f"  polar motion x {t.px:+.6f}\"  y {t.py:+.6f}\"")
    gmst_deg = math.degrees(t.gmst) % 360
    gast_deg = math.degrees(t.gast) % 360
    print(f"  GMST {gmst_deg:.9f} deg   GAST {gast_deg:.9f} deg")


def main() -> None:
    instants = [
        tempyx.DateTime(2000, 1, 1, 12),
        tempyx.DateTime(2016, 12, 31, 23, 59, 59),
        tempyx.DateTime(2017, 1, 1),
        tempyx.DateTime(2020, 5, 17, 6, 30),
    ]
    for t in instants:
        describe(t)
    print("ITRF -> J2000 at", instants[-1])
    for row in instants[-1].itrf_to_j2000():
        print("  " + "  ".join(f"{v:+.12f}" for v in row))


if __name__ == "__main__":
    main()
