"""Propagate a real TLE with sgp4 and rotate its TEME states to J2000 with tempyx.

sgp4 (PyPI) gives a satellite's position (km) and velocity (km/s) in TEME (true
equator, mean equinox) at times it takes as two-part Julian dates on the UTC
scale; the element set's own epoch is `jdsatepoch + jdsatepochF` (UTC, like
every sgp4 time).  tempyx turns that epoch into an instant and rotates the
states to J2000.  The rotation contains no Earth rotation, only the slowly
changing equation of the equinoxes, nutation and precession:

    M(t) = (tod_to_teme @ mod_to_tod @ j2000_to_mod)^T,  r_J2000 = M r_TEME.

M changes by less than 1e-11 rad/s, so dM/dt r adds under 0.1 mm/s to a LEO
velocity and the velocity rotates with the same matrix: v_J2000 = M v_TEME.

The element set is the ISS's of 2019-12-09; pass another with --tle.

Usage:  python examples/teme_to_j2000.py [--tle LINE1 LINE2] [--output CSV]
"""

import argparse
import math
from pathlib import Path

import numpy as np
from sgp4.api import Satrec

import tempyx

ISS_TLE = (
    "1 25544U 98067A   19343.69339541  .00001764  00000-0  38792-4 0  9991",
    "2 25544  51.6439 211.2001 0007417  17.6667  85.6398 15.50103472202482",
)
STEP_MINUTES = 10
STEPS = 144  # one day after the epoch


def sgp4_epoch(sat: Satrec) -> tempyx.DateTime:
    """The element set's epoch, jdsatepoch + jdsatepochF (UTC), as a tempyx instant.

    The day comes from the 0h UTC Julian date (ending in .5) and the time of day
    from the two parts' remainder, in whole nanoseconds, which the instant
    carries up into seconds, minutes and hours; summing the two parts into one
    double first would lose some tens of microseconds.
    """
    midnight = math.floor(sat.jdsatepoch - 0.5) + 0.5  # JD of 0h UTC on the epoch's day
    day = tempyx.jd_to_datetime(midnight)
    nanoseconds = round(((sat.jdsatepoch - midnight) + sat.jdsatepochF) * 86_400e9)
    second, nanosecond = divmod(nanoseconds, 1_000_000_000)
    return tempyx.DateTime(day.year, day.month, day.day, 0, 0, second, nanosecond)


def teme_states(sat: Satrec, minutes: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """sgp4's TEME position (km) and velocity (km/s), shape (n, 3), minutes after the epoch."""
    jd = np.full(minutes.shape, sat.jdsatepoch)
    fraction = sat.jdsatepochF + minutes / 1440.0
    error, r, v = sat.sgp4_array(jd, fraction)
    if error.any():
        raise RuntimeError(f"sgp4 error codes {sorted(set(error[error != 0]))}")
    return r, v


def teme_to_j2000(epochs: tempyx.DateTimeArray) -> np.ndarray:
    """One TEME -> J2000 rotation per epoch, shape (n, 3, 3)."""
    equinox = np.array(epochs.tod_to_teme())
    nutation = np.array(epochs.mod_to_tod())
    precession = np.array(epochs.j2000_to_mod())
    return np.transpose(equinox @ nutation @ precession, (0, 2, 1))


def main() -> None:
    parser = argparse.ArgumentParser(description="A TLE through sgp4, TEME to J2000 over one day.")
    parser.add_argument("--tle", nargs=2, metavar=("LINE1", "LINE2"), default=ISS_TLE)
    parser.add_argument("--output", type=Path, help="also write the states to this CSV file")
    args = parser.parse_args()

    sat = Satrec.twoline2rv(*args.tle)
    epoch = sgp4_epoch(sat)
    minutes = np.arange(STEPS + 1) * STEP_MINUTES
    epochs = tempyx.DateTimeArray([epoch + tempyx.minutes(int(m)) for m in minutes])
    r_teme, v_teme = teme_states(sat, minutes)

    m = teme_to_j2000(epochs)
    r_j2000 = np.einsum("nij,nj->ni", m, r_teme)
    v_j2000 = np.einsum("nij,nj->ni", m, v_teme)

    shift = np.linalg.norm(r_j2000 - r_teme, axis=1)
    print(f"satellite {sat.satnum}, element set epoch {epoch} UTC (JD {epoch.jd_utc:.8f})")
    print(f"{len(epochs)} states every {STEP_MINUTES} minutes from the epoch")
    print(f"TEME -> J2000 moves the position by {shift.min():.3f} to {shift.max():.3f} km")
    print("time (UTC)                   r_J2000 (km)                       v_J2000 (km/s)")
    for i in (0, len(epochs) // 2, len(epochs) - 1):
        r, v = r_j2000[i], v_j2000[i]
        print(
            f"{epochs[i]!s:28s} {r[0]:10.3f} {r[1]:10.3f} {r[2]:10.3f}   "
            f"{v[0]:8.5f} {v[1]:8.5f} {v[2]:8.5f}"
        )

    if args.output:
        args.output.parent.mkdir(parents=True, exist_ok=True)
        header = "jd_utc,x_teme,y_teme,z_teme,vx_teme,vy_teme,vz_teme,x,y,z,vx,vy,vz"
        table = np.column_stack([epochs.jd_utc(), r_teme, v_teme, r_j2000, v_j2000])
        np.savetxt(args.output, table, delimiter=",", header=header, comments="", fmt="%.17g")
        print(f"states written to {args.output}")


if __name__ == "__main__":
    main()
