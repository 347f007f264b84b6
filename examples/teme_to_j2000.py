"""Rotate a satellite's TEME position and velocity to J2000 over one day.

TEME (true equator, mean equinox) is the frame of the states an SGP4
propagator returns.  Its rotation to J2000 contains no Earth rotation, only
the slowly changing equation of the equinoxes, nutation and precession:

    M(t) = (tod_to_teme @ mod_to_tod @ j2000_to_mod)^T,  r_J2000 = M r_TEME.

M changes by less than 1e-11 rad/s, so dM/dt r adds under 0.1 mm/s to a LEO
velocity and the velocity rotates with the same matrix: v_J2000 = M v_TEME.

Here the TEME states come from a circular 51.6 deg orbit (a stand-in for an
SGP4 run); the rotation is the point.

Usage:  python examples/teme_to_j2000.py [--output CSV]
"""

import argparse
import math
from pathlib import Path

import numpy as np

import tempyx

MU = 398600.4418  # km^3/s^2, Earth's gravitational parameter
RADIUS = 6778.0  # km, orbit radius
INCLINATION = math.radians(51.6)


def teme_states(seconds: np.ndarray) -> tuple[np.ndarray, np.ndarray]:
    """Position (km) and velocity (km/s) in TEME, shape (n, 3), of a circular orbit."""
    n = math.sqrt(MU / RADIUS**3)  # rad/s
    u = n * seconds
    ci, si = math.cos(INCLINATION), math.sin(INCLINATION)
    r = RADIUS * np.stack([np.cos(u), ci * np.sin(u), si * np.sin(u)], axis=1)
    v = RADIUS * n * np.stack([-np.sin(u), ci * np.cos(u), si * np.cos(u)], axis=1)
    return r, v


def teme_to_j2000(epochs: tempyx.DateTimeArray) -> np.ndarray:
    """One TEME -> J2000 rotation per epoch, shape (n, 3, 3)."""
    equinox = np.array(epochs.tod_to_teme())
    nutation = np.array(epochs.mod_to_tod())
    precession = np.array(epochs.j2000_to_mod())
    return np.transpose(equinox @ nutation @ precession, (0, 2, 1))


def main() -> None:
    parser = argparse.ArgumentParser(description="TEME to J2000 over one day.")
    parser.add_argument("--output", type=Path, help="also write the states to this CSV file")
    args = parser.parse_args()

    start, end = tempyx.DateTime(2024, 3, 20), tempyx.DateTime(2024, 3, 21)
    epochs = tempyx.linspace(start, end, 145)  # every 10 minutes, both ends included
    seconds = (np.array(epochs.jd_utc()) - start.jd_utc) * 86400
    r_teme, v_teme = teme_states(seconds)

    m = teme_to_j2000(epochs)
    r_j2000 = np.einsum("nij,nj->ni", m, r_teme)
    v_j2000 = np.einsum("nij,nj->ni", m, v_teme)

    shift = np.linalg.norm(r_j2000 - r_teme, axis=1)
    print(f"{len(epochs)} epochs from {epochs[0]} to {epochs[len(epochs) - 1]} UTC")
    print(f"TEME -> J2000 moves the position by {shift.min():.3f} to {shift.max():.3f} km")
    print(f"largest change of |r|: {np.abs(np.linalg.norm(r_j2000, axis=1) - RADIUS).max():.1e} km")
    print("epoch (UTC)              r_J2000 (km)                       v_J2000 (km/s)")
    for i in (0, len(epochs) // 2, len(epochs) - 1):
        r, v = r_j2000[i], v_j2000[i]
        print(
            f"{epochs[i]!s:24s} {r[0]:10.3f} {r[1]:10.3f} {r[2]:10.3f}   "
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
