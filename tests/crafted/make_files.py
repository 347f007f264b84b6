"""Writes the crafted IERS files of the crafted-table build (`make
test-crafted`) into a directory: a Leap_Second.dat holding the real table
plus a positive leap second at the end of 2027-06-30 (TAI-UTC 38 s) and a
negative one at the end of 2027-12-31 (back to 37 s), and a finals file in the
Bulletin A layout from 2027-06-01 to 2028-01-31 whose UT1-UTC drifts by
-0.5 ms a day and steps with UTC at both, followed by three days that
predict UT1-UTC without the pole (left out of the table, and counted).

Usage:  python tests/crafted/make_files.py DIRECTORY
"""

from __future__ import annotations

import datetime as dt
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
MJD0 = dt.date(1858, 11, 17)
POSITIVE = dt.date(2027, 7, 1)  # 0h after 2027-06-30 23:59:60
NEGATIVE = dt.date(2028, 1, 1)  # 0h after 2027-12-31 23:59:58 (23:59:59 left out)
FIRST, LAST = dt.date(2027, 6, 1), dt.date(2028, 1, 31)


def mjd(day: dt.date) -> int:
    return (day - MJD0).days


def ut1_minus_utc(day: dt.date) -> float:
    """The crafted UT1-UTC at 0h UTC of day, seconds."""
    value = 0.2 - 0.0005 * (day - FIRST).days
    return value + (day >= POSITIVE) - (day >= NEGATIVE)


def polar_motion(day: dt.date) -> tuple[float, float]:
    """The crafted pole x, y at 0h UTC of day, arcseconds."""
    return 0.1 + 0.0001 * (day - FIRST).days, 0.3


def leap_second_file() -> str:
    real = (ROOT / "data/iers/Leap_Second.dat").read_text()
    real = real.replace("File expires on 28 June 2027", "File expires on 28 June 2029")
    rows = [
        f"    {mjd(POSITIVE)}.0    1  7 2027       38",
        f"    {mjd(NEGATIVE)}.0    1  1 2028       37",
    ]
    return real.rstrip("\n") + "\n" + "\n".join(rows) + "\n"


def finals_line(day: dt.date) -> str:
    x, y = polar_motion(day)
    line = [" "] * 187
    fields = (
        (1, f"{day.year % 100:02d}{day.month:02d}{day.day:02d}"),
        (8, f"{mjd(day):8.2f}"),
        (17, "I"),
        (19, f"{x:9.6f}"),
        (38, f"{y:9.6f}"),
        (58, "I"),
        (59, f"{ut1_minus_utc(day):10.7f}"),
    )
    for first, text in fields:  # 1-based first column
        line[first - 1 : first - 1 + len(text)] = text
    return "".join(line)


def ut1_only_line(day: dt.date) -> str:
    line = finals_line(day)
    return line[:16] + " " * 41 + "P" + line[58:]


def finals_file() -> str:
    days = [FIRST + dt.timedelta(days=i) for i in range((LAST - FIRST).days + 1)]
    lines = [finals_line(day) for day in days]
    lines += [ut1_only_line(LAST + dt.timedelta(days=i)) for i in (1, 2, 3)]
    return "\n".join(lines) + "\n"


def main(directory: Path) -> None:
    directory.mkdir(parents=True, exist_ok=True)
    (directory / "Leap_Second.dat").write_text(leap_second_file())
    (directory / "finals.all").write_text(finals_file())


if __name__ == "__main__":
    main(Path(sys.argv[1]))
