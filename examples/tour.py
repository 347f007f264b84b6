"""A short tour of tempyx: where the compiled-in tables end, instants on four
time scales, sidereal time, the rotation from the Earth-fixed ITRF frame to
J2000, and a plot of the built-in Earth-orientation data.

Usage:  python examples/tour.py [--output PNG]

The plot goes to --output, else to $TEMPYX_TOUR_PNG, else to
build/examples/tour.png under the repository root.  It shows UT1 - UTC from
1992 to 2023 (each leap second is a 1 s step), the path of the pole, and
GAST - GMST (the equation of the equinoxes) over one month.
"""

import argparse
import datetime as dt
import math
import os
from pathlib import Path

import numpy as np

import tempyx

DEFAULT_OUTPUT = Path(__file__).resolve().parent.parent / "build" / "examples" / "tour.png"
ARCSEC_PER_RAD = 180 / math.pi * 3600


# TEME -> ITRF position error of the built-in tables on 2026-12-17, against a
# build with that day's IERS files (astropy-iers-data 0.2026.12.14): the
# largest over every direction, 0h to 24h UTC (tools/stale_tables_error.py).
STALE_ERROR_DATE = "2026-12-17"
STALE_ERROR_LEO_M = 61  # r = 7000 km
STALE_ERROR_GEO_M = 366  # r = 42164 km


def table_ends() -> None:
    """Where the compiled-in tables end, read from the values as any script
    sees them: beyond the Earth-orientation table UT1 - UTC and the pole are
    held at an end row's values, and TAI - UTC stops changing after the last
    leap second the table knows."""
    daily = tempyx.arange(tempyx.DateTime(1960, 1, 1), tempyx.DateTime(2100, 1, 1), tempyx.days(1))
    ut1, px = np.array(daily.ut1_minus_utc()), np.array(daily.px())
    changing = np.flatnonzero((np.diff(ut1) != 0) | (np.diff(px) != 0))
    first, last = daily[int(changing[0])], daily[int(changing[-1]) + 1]
    tai = np.array(daily.tai_minus_utc())
    leap = daily[int(np.flatnonzero(np.diff(tai))[-1]) + 1]

    def day(t: tempyx.DateTime) -> str:
        return f"{t.year:04d}-{t.month:02d}-{t.day:02d}"

    print(
        f"Compiled-in tables: Earth orientation {day(first)} to {day(last)} (an end row's "
        f"values beyond), last leap second {day(leap)} (TAI - UTC {tai[-1]:.0f} s)"
    )
    today = dt.datetime.now(dt.UTC).date()
    if today > dt.date(last.year, last.month, last.day):
        print(
            f"  today, {today}, lies past the Earth-orientation table: with these tables "
            f"TEME -> ITRF was up to {STALE_ERROR_LEO_M} m off at LEO (7000 km) and "
            f"{STALE_ERROR_GEO_M} m at GEO (42164 km) on {STALE_ERROR_DATE}, growing with time"
        )
        print("  to build with current IERS data instead:  make current")


def describe(t: tempyx.DateTime) -> None:
    print(f"{t}  (UTC)")
    print(f"  JD  UTC {t.jd_utc:.8f}  UT1 {t.jd_ut1:.8f}  TAI {t.jd_tai:.8f}  TT {t.jd_tt:.8f}")
    print(f"  MJD UTC {t.mjd_utc:.8f}  UT1 {t.mjd_ut1:.8f}  TAI {t.mjd_tai:.8f}  TT {t.mjd_tt:.8f}")
    print(f'  polar motion x {t.px:+.6f}"  y {t.py:+.6f}"')
    gmst_deg = math.degrees(t.gmst) % 360
    gast_deg = math.degrees(t.gast) % 360
    print(f"  GMST {gmst_deg:.9f} deg   GAST {gast_deg:.9f} deg")


def years(arr: tempyx.DateTimeArray) -> np.ndarray:
    """Decimal years (UTC) of the instants, for plotting."""
    return 2000 + (np.array(arr.jd_utc()) - 2451544.5) / 365.25


def plot(output: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    # The whole span of the built-in Earth-orientation table, one instant a day.
    daily = tempyx.arange(
        tempyx.DateTime(1992, 5, 1), tempyx.DateTime(2023, 11, 30), tempyx.days(1)
    )
    ut1_utc = np.array(daily.ut1_minus_utc())
    steps = int(np.sum(np.diff(ut1_utc) > 0.5))
    print(
        f"UT1 - UTC, 1992-05-01 to 2023-11-29: {ut1_utc.min():+.3f} s to "
        f"{ut1_utc.max():+.3f} s, {steps} leap-second steps"
    )

    # One month, hourly: GAST - GMST is the equation of the equinoxes.
    month = tempyx.linspace(tempyx.DateTime(2020, 5, 1), tempyx.DateTime(2020, 6, 1), 745)
    eq_eq = np.remainder(np.array(month.gast()) - np.array(month.gmst()) + math.pi, 2 * math.pi)
    eq_eq = (eq_eq - math.pi) * ARCSEC_PER_RAD
    print(f'GAST - GMST in May 2020: {eq_eq.min():+.3f}" to {eq_eq.max():+.3f}"')

    fig, (ax1, ax2, ax3) = plt.subplots(3, 1, figsize=(8, 11))
    ax1.plot(years(daily), ut1_utc, lw=0.8)
    ax1.set(title="UT1 - UTC (steps: leap seconds)", xlabel="year", ylabel="seconds")
    path = ax2.scatter(daily.px(), daily.py(), c=years(daily), s=0.5, cmap="viridis")
    ax2.set(title="Polar motion, 1992-2023", xlabel='x (")', ylabel='y (")', aspect="equal")
    ax2.invert_yaxis()  # the customary view: y positive downwards
    fig.colorbar(path, ax=ax2, label="year")
    days_into_month = np.array(month.jd_utc()) - month[0].jd_utc
    ax3.plot(days_into_month, eq_eq)
    ax3.set(
        title="GAST - GMST, May 2020", xlabel="days since 2020-05-01 0h UTC", ylabel="arcseconds"
    )
    fig.tight_layout()
    output.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(output, dpi=100)
    plt.close(fig)
    print(f"plot written to {output}")


def main() -> None:
    parser = argparse.ArgumentParser(description="A short tour of tempyx.")
    parser.add_argument(
        "--output",
        type=Path,
        default=Path(os.environ.get("TEMPYX_TOUR_PNG", DEFAULT_OUTPUT)),
        help="where to write the PNG (default: $TEMPYX_TOUR_PNG or %(default)s)",
    )
    args = parser.parse_args()

    table_ends()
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

    t = tempyx.DateTime(2024, 1, 31)
    print(
        f"{t} + months(1) = {t + tempyx.months(1)}, which names "
        f"{tempyx.jd_to_datetime((t + tempyx.months(1)).jd_utc)}"
    )
    plot(args.output)


if __name__ == "__main__":
    main()
