#!/usr/bin/env python3
"""How far off a TEME -> ITRF rotation is with the compiled-in tables, at a date.

Compares the installed tempyx (this interpreter's) with a tempyx built with
tables from current IERS files (`make test-current` installs one into
build/current/site; it runs here in a child interpreter, since one process
holds one tempyx).  The rotation is gtod_to_itrf() @ teme_to_gtod(), every
hour of the UTC day; the error at radius r is r times the largest singular
value of the difference of the two matrices, the worst over every direction.
The figures quoted in README.md and examples/tour.py come from here.

Usage:  python tools/stale_tables_error.py [--date YYYY-MM-DD] [--site DIR]
"""

from __future__ import annotations

import argparse
import datetime as dt
import json
import os
import subprocess
import sys
from pathlib import Path

import numpy as np

import tempyx

ROOT = Path(__file__).resolve().parent.parent
RADII_KM = {"LEO": 7000.0, "GEO": 42164.0}

CHILD = """
import json, sys
import tempyx
times = json.loads(sys.argv[1])
out = [(t.gtod_to_itrf() @ t.teme_to_gtod()).tolist()
       for t in (tempyx.DateTime(*f) for f in times)]
print(json.dumps([tempyx.__file__, out]))
"""


def teme_to_itrf(times: list[tuple[int, ...]]) -> np.ndarray:
    return np.array(
        [t.gtod_to_itrf() @ t.teme_to_gtod() for t in (tempyx.DateTime(*f) for f in times)]
    )


def teme_to_itrf_of(site: Path, times: list[tuple[int, ...]]) -> np.ndarray:
    env = {**os.environ, "PYTHONPATH": str(site)}
    run = subprocess.run(
        [sys.executable, "-c", CHILD, json.dumps(times)],
        capture_output=True,
        text=True,
        check=True,
        env=env,
    )
    module, matrices = json.loads(run.stdout)
    if str(site.resolve()) not in str(Path(module).resolve()):
        raise SystemExit(f"{site} holds no tempyx build (imported {module})")
    return np.array(matrices)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--date", type=dt.date.fromisoformat, default=dt.datetime.now(dt.UTC).date()
    )
    parser.add_argument("--site", type=Path, default=ROOT / "build/current/site")
    args = parser.parse_args()
    d = args.date
    times = [(d.year, d.month, d.day, h) for h in range(25)]
    difference = teme_to_itrf(times) - teme_to_itrf_of(args.site, times)
    worst = np.linalg.norm(difference, ord=2, axis=(1, 2)).max()
    figures = ", ".join(
        f"{name} ({r:.0f} km) {worst * r * 1e3:.0f} m" for name, r in RADII_KM.items()
    )
    print(f"{d}: TEME -> ITRF, installed tempyx against {args.site}: {figures}")


if __name__ == "__main__":
    main()
