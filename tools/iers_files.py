"""Readers for the IERS files the Earth-orientation and leap-second tables are
generated from, and the helpers the two generators share.

* Finals files in the Bulletin A column layout (finals.all, finals2000A.all,
  finals.data, finals.daily; columns as in the IERS readme.finals): one row per
  day with MJD, polar motion x and y (arcseconds) and UT1-UTC (seconds), each
  flagged I (IERS observed) or P (prediction).
* Leap-second files: the IERS Leap_Second.dat (MJD, day, month, year, TAI-UTC;
  "File expires on" in a comment) and the leap-seconds.list format (NTP
  seconds since 1900-01-01 and TAI-UTC; expiry on the "#@" line).

Every fault is reported as a TableError that names the file, the line (1-based;
none for a file that cannot be read) and the reason.  Numbers stay Decimals as
written in the file, so a generated table holds exactly the file's values.
"""

from __future__ import annotations

import datetime as dt
import os
import re
import secrets
import sys
from dataclasses import dataclass, replace
from decimal import Decimal
from pathlib import Path

MJD_EPOCH = dt.date(1858, 11, 17)  # MJD 0
NTP_EPOCH_MJD = 15020  # 1900-01-01, origin of the leap-seconds.list time stamps
SECONDS_PER_DAY = 86400

# A fixed-point number as IERS files write them: optional sign, digits, point.
NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)")


class TableError(Exception):
    """A fault in an input file: where it is and what is wrong."""

    def __init__(self, path: Path, line: int | None, reason: str) -> None:
        where = f"{path}:{line}" if line is not None else f"{path}"
        super().__init__(f"{where}: error: {reason}")


def warn(path: Path, line: int | None, message: str) -> None:
    where = f"{path}:{line}" if line is not None else f"{path}"
    print(f"{where}: warning: {message}", file=sys.stderr)


def read_lines(path: Path) -> list[str]:
    """The file's lines without their terminators, trailing blank lines dropped."""
    try:
        text = path.read_text(encoding="ascii")
    except FileNotFoundError:
        raise TableError(path, None, "no such file") from None
    except UnicodeDecodeError as e:
        line = path.read_bytes()[: e.start].count(b"\n") + 1
        raise TableError(path, line, "the file is not plain ASCII text") from None
    except OSError as e:
        raise TableError(path, None, f"cannot read the file: {e.strerror}") from None
    lines = text.splitlines()
    while lines and not lines[-1].strip():
        lines.pop()
    if not lines:
        raise TableError(path, 1, "the file is empty")
    return lines


def mjd_to_date(mjd: int) -> dt.date:
    return MJD_EPOCH + dt.timedelta(days=mjd)


def date_to_mjd(day: dt.date) -> int:
    return (day - MJD_EPOCH).days


def number(path: Path, line: int, text: str, what: str) -> Decimal:
    if not NUMBER.fullmatch(text.strip()):
        raise TableError(path, line, f"{what} {text.strip()!r} is not a number")
    return Decimal(text.strip())


def whole_mjd(path: Path, line: int, value: Decimal, what: str = "MJD") -> int:
    if value != value.to_integral_value():
        raise TableError(path, line, f"{what} {value} is not 0h UTC of a day (a whole MJD)")
    return int(value)


# --------------------------------------------------------------------------- finals


@dataclass(frozen=True)
class EopRow:
    line: int  # 1-based line in the file
    mjd: int
    x: Decimal  # polar motion x, arcseconds
    y: Decimal  # polar motion y, arcseconds
    ut1_minus_utc: Decimal  # seconds
    observed: bool  # both flags I: IERS values, not predictions


# Bulletin A fields: name, 1-based first and last column.
FINALS_FIELDS = (
    ("polar motion x", 19, 27),
    ("polar motion y", 38, 46),
    ("UT1-UTC", 59, 68),
)
FINALS_FLAGS = (("polar motion flag", 17), ("UT1-UTC flag", 58))
# Further fields, which no table holds and tools compare with: the IERS
# celestial pole offsets from IAU 1980 nutation (milliarcseconds) and the
# Bulletin B values (arcseconds, seconds); name, 1-based first and last column.
FINALS_FURTHER_FIELDS = (
    ("dPsi", 98, 106),
    ("dEps", 117, 125),
    ("Bulletin B polar motion x", 135, 144),
    ("Bulletin B polar motion y", 145, 154),
    ("Bulletin B UT1-UTC", 155, 165),
)
FINALS_VALUES_END = 68  # last column a row with values must reach


@dataclass(frozen=True)
class LeftOut:
    """The rows after the last row with UT1-UTC and both pole coordinates, left
    out of the table: finals files predict UT1 further than the pole or the
    pole further than UT1, and end in days without values."""

    ut1_only: int = 0  # UT1-UTC without both pole coordinates
    pole_only: int = 0  # a pole coordinate without UT1-UTC
    blank: int = 0  # no value at all

    def count(self, values: dict) -> LeftOut:
        """These counts with one more row of the given values."""
        if "UT1-UTC" in values:
            return replace(self, ut1_only=self.ut1_only + 1)
        if values:
            return replace(self, pole_only=self.pole_only + 1)
        return replace(self, blank=self.blank + 1)


@dataclass(frozen=True)
class Finals:
    rows: list[EopRow]  # the rows with UT1-UTC and both pole coordinates
    left_out: LeftOut  # the rows after the last of them


def read_finals(path: Path) -> Finals:
    """The rows of a finals file that have UT1-UTC and both pole coordinates.

    The rows must be consecutive days.  Rows without values may only follow
    the last row with values (finals files end in blank future days, and UT1
    predictions may run on past the pole's or the pole's past UT1's: those
    rows are counted, not kept); a row lacking a value before a row that has
    them is a gap and an error."""
    left_out = LeftOut()
    rows: list[EopRow] = []
    gap: tuple[int, int, str] | None = None  # line, MJD and what the first incomplete row lacks
    previous_mjd: int | None = None
    for n, line in enumerate(read_lines(path), 1):
        if len(line) < 15:
            raise TableError(
                path, n, f"short line: it ends at column {len(line)}, before the MJD (columns 8-15)"
            )
        mjd = whole_mjd(path, n, number(path, n, line[7:15], "MJD field (columns 8-15)"))
        check_finals_date(path, n, line, mjd)
        if previous_mjd is not None and mjd != previous_mjd + 1:
            raise TableError(
                path, n, f"MJD {mjd} is not one day after the previous row's MJD {previous_mjd}"
            )
        previous_mjd = mjd
        if len(line) < FINALS_VALUES_END and line[15:].strip():
            raise TableError(
                path,
                n,
                f"short line: it ends at column {len(line)}, but a row with values runs to "
                f"column {FINALS_VALUES_END} (UT1-UTC in columns 59-68)",
            )
        values = {}
        for name, first, last in FINALS_FIELDS:
            text = line[first - 1 : last]
            if text.strip():
                values[name] = number(path, n, text, f"{name} field (columns {first}-{last})")
        if len(values) < len(FINALS_FIELDS):
            left_out = left_out.count(values)
            if gap is None:
                missing = [name for name, _, _ in FINALS_FIELDS if name not in values]
                gap = (n, mjd, " and ".join(missing))
            continue
        if gap is not None:
            raise TableError(
                path,
                gap[0],
                f"gap: the row of MJD {gap[1]} has no {gap[2]}, but later rows "
                f"(from line {n}, MJD {mjd}) have values",
            )
        flags = []
        for name, column in FINALS_FLAGS:
            flag = line[column - 1]
            if flag not in ("I", "P"):
                raise TableError(path, n, f"{name} (column {column}) is {flag!r}, not I or P")
            flags.append(flag)
        rows.append(
            EopRow(
                n,
                mjd,
                values["polar motion x"],
                values["polar motion y"],
                values["UT1-UTC"],
                observed=flags == ["I", "I"],
            )
        )
    if not rows:
        raise TableError(path, 1, "no row has UT1-UTC and both pole coordinates")
    return Finals(rows, left_out)


def further_fields(path: Path, rows: list[EopRow]) -> dict[str, list[Decimal | None]]:
    """The further fields (FINALS_FURTHER_FIELDS) of rows read from the
    finals file at path, by name, one value a row; None where a field is
    blank or the line ends before it."""
    lines = read_lines(path)
    values: dict[str, list[Decimal | None]] = {name: [] for name, _, _ in FINALS_FURTHER_FIELDS}
    for row in rows:
        line = lines[row.line - 1]
        for name, first, last in FINALS_FURTHER_FIELDS:
            text = line[first - 1 : last]
            field = f"{name} field (columns {first}-{last})"
            values[name].append(number(path, row.line, text, field) if text.strip() else None)
    return values


def check_finals_date(path: Path, n: int, line: str, mjd: int) -> None:
    """Columns 1-6 (two-digit year, month, day) must name the row's MJD."""
    text = line[:6]
    fields = [text[0:2], text[2:4], text[4:6]]
    if not all(f.strip().isdigit() for f in fields):
        raise TableError(path, n, f"date field (columns 1-6) {text!r} is not a date")
    yy, month, day = (int(f) for f in fields)
    expected = mjd_to_date(mjd)
    if (yy, month, day) != (expected.year % 100, expected.month, expected.day):
        raise TableError(
            path, n, f"date {text.strip()!r} (columns 1-6) is not that of MJD {mjd} ({expected})"
        )


# --------------------------------------------------------------------------- leap seconds


@dataclass(frozen=True)
class LeapRow:
    line: int
    mjd: int  # 0h UTC of the day from which the offset holds
    tai_minus_utc: Decimal  # seconds


@dataclass(frozen=True)
class LeapTable:
    rows: list[LeapRow]
    expiry_mjd: int
    expiry_line: int


MONTHS = {
    name: i
    for i, name in enumerate(
        [
            "january",
            "february",
            "march",
            "april",
            "may",
            "june",
            "july",
            "august",
            "september",
            "october",
            "november",
            "december",
        ],
        1,
    )
}
EXPIRES = re.compile(r"File expires on:?\s+(\d{1,2})\s+([A-Za-z]+)\s+(\d{4})")


def read_leap_seconds(path: Path, today: dt.date | None = None) -> LeapTable:
    """The leap-second rows of a Leap_Second.dat or leap-seconds.list file.

    The first row must be 1972-01-01 (10 s); dates must increase and TAI-UTC
    must change by +1 s (a positive leap second) or -1 s (a negative one) from
    one row to the next.  An expired file (its expiry date before
    today, UTC) gives a warning on standard error, not an error."""
    lines = read_lines(path)
    ntp_format = any(line.startswith(("#@", "#$")) for line in lines)
    rows: list[LeapRow] = []
    expiry: tuple[int, int] | None = None  # MJD, line
    for n, line in enumerate(lines, 1):
        if ntp_format and line.startswith("#@"):
            stamp = number(path, n, line[2:], "expiry time stamp")
            expiry = (ntp_to_mjd(path, n, stamp, "expiry time stamp"), n)
            continue
        if line.startswith("#"):
            match = EXPIRES.search(line)
            if match and expiry is None:
                expiry = (comment_date(path, n, *match.groups()), n)
            continue
        if not line.strip():
            continue
        fields = line.split("#", 1)[0].split() if ntp_format else line.split()
        if ntp_format:
            if len(fields) != 2:
                raise TableError(
                    path, n, f"{len(fields)} fields where 2 belong: NTP seconds, TAI-UTC"
                )
            stamp = number(path, n, fields[0], "time stamp")
            mjd = ntp_to_mjd(path, n, stamp, "time stamp")
            offset = number(path, n, fields[1], "TAI-UTC")
        else:
            if len(fields) != 5:
                raise TableError(
                    path,
                    n,
                    f"{len(fields)} fields where 5 belong: MJD, day, month, year, TAI-UTC",
                )
            mjd = whole_mjd(path, n, number(path, n, fields[0], "MJD"))
            day, month, year = (int(number(path, n, f, "date")) for f in fields[1:4])
            try:
                named = dt.date(year, month, day)
            except ValueError:
                raise TableError(path, n, f"{day} {month} {year} is not a date") from None
            if date_to_mjd(named) != mjd:
                raise TableError(
                    path, n, f"date {named} is not that of MJD {mjd} ({mjd_to_date(mjd)})"
                )
            offset = number(path, n, fields[4], "TAI-UTC")
        if rows:
            before = rows[-1]
            if mjd <= before.mjd:
                raise TableError(
                    path,
                    n,
                    f"date {mjd_to_date(mjd)} does not follow the previous row's "
                    f"{mjd_to_date(before.mjd)}",
                )
            step = offset - before.tai_minus_utc
            if step not in (1, -1):
                raise TableError(
                    path,
                    n,
                    f"TAI-UTC steps from {before.tai_minus_utc} s to {offset} s, "
                    "not by +1 or -1 s (one leap second)",
                )
        rows.append(LeapRow(n, mjd, offset))
    if not rows:
        raise TableError(path, len(lines), "no leap-second rows")
    check_first_leap_row(path, rows[0])
    if expiry is None:
        raise TableError(path, len(lines), "no expiry date ('File expires on' or '#@' line)")
    # timezone.utc rather than UTC: the build may run this on Python 3.10.
    today = today or dt.datetime.now(dt.timezone.utc).date()  # noqa: UP017
    if mjd_to_date(expiry[0]) < today:
        warn(
            path,
            expiry[1],
            f"the file expired on {mjd_to_date(expiry[0])}: leap seconds announced since "
            "then are missing from it",
        )
    return LeapTable(rows, expiry[0], expiry[1])


# Every leap-second table starts where UTC took whole-second steps: 1972-01-01,
# TAI-UTC 10 s.  A table starting later would give instants before its first
# row the wrong offset.
FIRST_LEAP_MJD = 41317  # 1972-01-01
FIRST_TAI_MINUS_UTC = Decimal(10)


def check_first_leap_row(path: Path, first: LeapRow) -> None:
    if (first.mjd, first.tai_minus_utc) != (FIRST_LEAP_MJD, FIRST_TAI_MINUS_UTC):
        raise TableError(
            path,
            first.line,
            f"the first row is {mjd_to_date(first.mjd)} (TAI-UTC {first.tai_minus_utc} s), "
            f"but a leap-second table starts with {mjd_to_date(FIRST_LEAP_MJD)} "
            f"({FIRST_TAI_MINUS_UTC} s)",
        )


def ntp_to_mjd(path: Path, n: int, stamp: Decimal, what: str) -> int:
    days, rest = divmod(stamp, SECONDS_PER_DAY)
    if rest != 0:
        raise TableError(path, n, f"{what} {stamp} is not 0h UTC of a day")
    return int(days) + NTP_EPOCH_MJD


def comment_date(path: Path, n: int, day: str, month: str, year: str) -> int:
    try:
        return date_to_mjd(dt.date(int(year), MONTHS[month.lower()], int(day)))
    except (KeyError, ValueError):
        raise TableError(path, n, f"expiry date {day} {month} {year} is not a date") from None


# --------------------------------------------------------------------------- output


def literal(value: Decimal) -> str:
    """Shortest plain decimal text of value, as a C++ double literal."""
    text = format(value.normalize(), "f")
    return text if "." in text else text + ".0"


def column(values: list[str], per_line: int) -> str:
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(values[i : i + per_line]) + ",")
    return "\n".join(lines)


def table_end(arrays: tuple[str, ...], rows: int) -> str:
    """The end of a generated source: each array's length checked against the
    row count, then the clang-format fence and the namespace closed."""
    checks = [
        f'static_assert(sizeof({a}) / sizeof({a}[0]) == {rows}, "one value per row");'
        for a in arrays
    ]
    return "\n".join([*checks, "// clang-format on", "", "}  // namespace tempyx"]) + "\n"


def write_atomically(path: Path, text: str) -> None:
    """Write text to path through a temporary file in the same directory, renamed
    over path only when complete; an unchanged file is left untouched.  The
    file gets the permissions of any new file, 0666 less the umask."""
    path.parent.mkdir(parents=True, exist_ok=True)
    if path.exists() and path.read_text() == text:
        return
    while True:
        temporary = path.parent / f".{path.name}.{secrets.token_hex(6)}"
        try:
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(fd, "w") as f:
            f.write(text)
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def run(main_body, argv: list[str]) -> int:
    """Run a generator's main body, turning a TableError into its message on
    standard error and exit status 1."""
    try:
        return main_body(argv)
    except TableError as e:
        print(e, file=sys.stderr)
        return 1
