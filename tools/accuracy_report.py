#!/usr/bin/env python3
"""Measure how closely tempyx agrees with pyerfa, astropy and the IERS series.

Writes docs/accuracy.md (one table row per quantity: the largest difference,
the instant where it occurs and why the models differ there) and
docs/accuracy.png (the differences against time).

The instants are every UTC day from 1972-01-01 to 2030-12-31, once at 0h and
once at a time of day drawn from a fixed seed, so reruns give the same figures.

References:
* pyerfa (ERFA): Julian dates and TAI/TT (dtf2d, utctai, taitt, dat), GMST
  (gmst82), GAST (gst94), nutation (nutm80), precession (pmat76) and the
  ITRF -> J2000 chain built from them with pom00.
* The IERS finals.all series (Bulletin A columns) the built-in table was
  made from, data/iers/finals.all in this repository: UT1-UTC and polar
  motion.
* astropy with its bundled IERS-A table (the astropy-iers-data package, no
  download): UT1-UTC, polar motion, IAU 1982 GMST, IAU 1994 GAST, TEME -> ITRS
  and its default (IAU 2006/2000A) ITRS -> GCRS rotation.

Besides the installed tempyx (built-in tables), a tempyx built with tables
generated from astropy-iers-data's current IERS files is compared with astropy
from 1973 to today.  `make test-current` installs that build into
build/current/site; it runs here in a child interpreter (one process holds one
tempyx).  Without it the report leaves that curve out.

The tool is four modules: tools/accuracy_samples.py gathers the instants and
every library's values at them (pyerfa's through tools/erfa_reference.py, the
finals file's through tools/iers_files.py), tools/accuracy_rows.py computes
the differences, tools/accuracy_prose.py holds the text they fill, and this
one draws the plot and writes both files.

Needs tempyx installed, plus numpy, pyerfa and, for this tool only, matplotlib
and astropy (neither is a dependency of tempyx or of its tests):
    .venv/bin/python -m pip install astropy matplotlib
    make test-current                            # the build with current IERS data
    .venv/bin/python tools/accuracy_report.py
"""

from __future__ import annotations

import argparse
from pathlib import Path

import numpy as np
from accuracy_prose import hand_written_sections, page
from accuracy_rows import build

ROOT = Path(__file__).resolve().parent.parent


def write_plot(series: dict, path: Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    groups = [
        (
            "Julian dates against ERFA (µs; JD(UTC) on days without a leap second)",
            ["JD (UTC), µs", "JD (TT), µs"],
        ),
        (
            "Earth orientation against IERS finals.all, Bulletin A",
            ["UT1 − UTC, ms", "polar motion x, y, mas"],
        ),
        (
            "Angles against ERFA (mas)",
            ["GMST", "GAST", "ITRF → J2000 matrix", "nutation matrix", "precession matrix"],
        ),
        (
            "Against astropy's default ITRS → GCRS (IAU 2006/2000A, frame bias; mas)",
            [
                "ITRF → J2000 vs ITRS → GCRS",
                "ITRF → J2000 vs ITRS → GCRS, current IERS build",
            ],
        ),
    ]
    fig, axes = plt.subplots(len(groups), 1, figsize=(11, 12), sharex=True)
    for ax, (title, names) in zip(axes, groups, strict=True):
        for name in names:
            if name not in series:
                continue
            x, y = series[name]
            y = np.where(y > 0, y, np.nan)
            ax.semilogy(x, y, ".", markersize=1.5, label=name)
        ax.axvspan(1992 + 4 / 12, 2023 + 11 / 12, color="0.92", zorder=-1)
        ax.set_title(title, fontsize=10)
        ax.legend(fontsize=8, markerscale=6, loc="upper left", bbox_to_anchor=(1.01, 1.0))
        ax.grid(True, which="major", alpha=0.3)
    axes[-1].set_xlabel("year (UTC); shaded: span of the built-in Earth-orientation table")
    fig.suptitle("tempyx: absolute differences from the references")
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument(
        "--finals",
        type=Path,
        default=ROOT / "data/iers/finals.all",
        help="the IERS finals.all file (default: data/iers/finals.all, the built-in table's source)",
    )
    parser.add_argument(
        "--current-site",
        type=Path,
        default=ROOT / "build/current/site",
        help="a tempyx built with current IERS data, as `make test-current` installs it "
        "(default: build/current/site; left out when missing)",
    )
    parser.add_argument(
        "--out-dir",
        type=Path,
        default=ROOT / "docs",
        help="where accuracy.md and accuracy.png go (default: docs/)",
    )
    args = parser.parse_args()
    rows, series, figures = build(args.finals, args.current_site)
    args.out_dir.mkdir(parents=True, exist_ok=True)
    write_plot(series, args.out_dir / "accuracy.png")
    command = "make test-current\n.venv/bin/python tools/accuracy_report.py"
    markdown = args.out_dir / "accuracy.md"
    markdown.write_text(page(rows, figures, command, hand_written_sections(markdown)))
    for r in rows:
        print(f"{r.quantity:60s} {r.largest:>28s}  {r.where}")


if __name__ == "__main__":
    main()
