"""The prose of the accuracy report (tools/accuracy_report.py): the text of
each row of docs/accuracy.md and of the page around the table, as templates
whose fields (str.format, with their format specs) the measured figures of
tools/accuracy_rows.py fill.
"""

from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

from accuracy_samples import ASTROPY_STRIDE, FIRST_DAY, LAST_DAY, SEED

SPAN_ALL = "1972–2030"
SPAN_TABLE = "1992-05-01 – 2023-11-30"


@dataclass
class Row:
    """One row of the table of results, as printed."""

    quantity: str
    reference: str
    span: str
    largest: str
    where: str
    why: str


@dataclass
class RowText:
    """The templates of a row's text columns."""

    quantity: str
    reference: str
    span: str
    why: str


ROWS = {
    "jd_utc": RowText(
        "JD (UTC)",
        "erfa.dtf2d",
        SPAN_ALL,
        "Rounding of one double Julian date (its spacing near 2.45e6 days is 40 µs). "
        "On the {leap_days} days that end in a leap second ERFA's UTC quasi-JD spreads the day "
        "over 86401 s, so there the two differ by up to {leap_s:.3f} s ({leap_where}); "
        "both name the same instant, as the TT row shows.",
    ),
    "jd_tt": RowText(
        "JD (TAI), JD (TT)",
        "erfa.utctai, erfa.taitt; astropy Time.tt",
        SPAN_ALL,
        "Rounding: tempyx forms JD(TAI) = JD(UTC) + (TAI − UTC)/86400 and JD(TT) = "
        "JD(TAI) + 32.184/86400 in single doubles, each sum rounded to the 40 µs spacing.  "
        "The offsets themselves agree exactly (the same leap-second table).",
    ),
    "tai_minus_utc": RowText(
        "TAI − UTC",
        "erfa.dat",
        SPAN_ALL,
        "Same 28-row leap-second table (1972-01-01 to 2017-01-01); no leap second "
        "has been announced since, and both give 37 s after 2017.",
    ),
    "ut1_inside": RowText(
        "UT1 − UTC, inside the table",
        "finals.all Bulletin A",
        SPAN_TABLE,
        "Table values are the file's rounded to 1 µs and interpolated linearly on the UTC "
        "day, as the reference is.  The largest is at the last row, 2023-11-30, which "
        "keeps an earlier edition's value; before 2023-11-29 up to {earlier_us:.2f} µs "
        "({earlier_where}).  "
        "On the days that end in a leap second tempyx interpolates towards the next row "
        "less the 1 s step, as the reference does through UT1 − TAI: there up to "
        "{leap_us:.2f} µs ({leap_where}).  "
        "Against the final Bulletin B values: up to {bulletin_b_ms:.2f} ms ({bulletin_b_where}).",
    ),
    "ut1_outside": RowText(
        "UT1 − UTC, outside the table",
        "finals.all Bulletin A (incl. predictions)",
        "{first_file} – 1992-04-30, 2023-12-01 – {last_file}",
        "Outside 1992-05-01 – 2023-11-30 tempyx holds the nearest end row's value; the "
        "Earth's rotation has drifted since.  Before 1973-01-02 and after the file's last "
        "row there is no reference.",
    ),
    "polar_motion": RowText(
        "Polar motion x, y",
        "finals.all Bulletin A",
        SPAN_TABLE,
        "Rounding of the table to 10 µas; linear interpolation in both.  Outside the table "
        "the nearest end row stands, up to {outside_arcsec:.3f}″ off ({outside_where}).  Against "
        "the final Bulletin B values: up to {bulletin_b_mas:.1f} mas ({bulletin_b_where}), the "
        "early rapid values of the 1990s being the furthest from the final ones.",
    ),
    "astropy_eop": RowText(
        "UT1 − UTC; x, y",
        "astropy {astropy} ({table})",
        SPAN_TABLE,
        "astropy takes the Bulletin B (final) values where its file has them and Bulletin A "
        "elsewhere, while the built-in table holds Bulletin A throughout: the differences "
        "are those between the two bulletins, not model differences.",
    ),
    "gmst": RowText(
        "GMST",
        "erfa.gmst82 at tempyx's UT1",
        SPAN_ALL,
        "Same IAU 1982 expression.  tempyx evaluates it from one double JD(UT1), formed "
        "by two rounded sums (up to 40 µs of time, 0.6 mas of rotation); ERFA keeps the "
        "date in two parts.",
    ),
    "gast": RowText(
        "GAST",
        "erfa.gst94 at tempyx's UT1",
        SPAN_ALL,
        "Same equation of the equinoxes (IAU 1994, with the 0.00264″ sin Ω and "
        "0.000063″ sin 2Ω terms).  tempyx evaluates nutation at TT, ERFA's gst94 at UT1 "
        "(69 s apart), and their Ω polynomials differ slightly; the JD rounding of the "
        "GMST row adds to it.",
    ),
    "astropy_sidereal": RowText(
        "GMST; GAST",
        "astropy sidereal_time, models IAU1982 and IAU1994",
        SPAN_TABLE,
        "Same models through ERFA, but at astropy's own UT1 − UTC: 1 µs of UT1 is "
        "0.015 mas of rotation, so this row is the UT1 − UTC row in angle.",
    ),
    "nutation": RowText(
        "Nutation matrix (MOD → TOD)",
        "erfa.nutm80",
        SPAN_ALL,
        "Same 106-term IAU 1980 series and amplitudes; the fundamental arguments differ.  "
        "tempyx forms the mean anomalies l and l′ from linear expressions in days "
        "(2π·(0.374897 + 0.03629164709 d), 2π·(0.993126 + 0.0027377785 d)), ERFA from the "
        "IAU 1980 polynomials; over 1972–2030 they differ by up to {argument_offsets}.  "
        "l′ (8–9″ apart) times the 1.43″ annual term gives most of it.  Neither "
        "applies the IERS celestial pole offsets (see below).",
    ),
    "precession": RowText(
        "Precession matrix (J2000 → MOD)",
        "erfa.pmat76",
        SPAN_ALL,
        "Same IAU 1976 angles ζ, z, θ and the same product R3(−z)·R2(θ)·R3(−ζ); rounding only.",
    ),
    "chain": RowText(
        "ITRF → J2000 matrix",
        "ERFA chain (pom00 · R3(gst94) · nutm80 · pmat76)ᵀ with tempyx's x, y and UT1",
        SPAN_ALL,
        "Dominated by the equation of the equinoxes: tempyx's TOD → TEME turn is Δψ·cos ε̄ "
        "alone (the TEME convention), without GAST's 0.00264″ sin Ω + 0.000063″ sin 2Ω, "
        "which reach 2.7 mas.  The polar-motion order (tempyx R2(−x)·R1(−y), ERFA "
        "R1(−y)·R2(−x)) differs by x·y, below 1 µas.",
    ),
    "chain_file_eop": RowText(
        "ITRF → J2000 matrix, with the IERS file's x, y, UT1 − UTC",
        "the same ERFA chain",
        SPAN_TABLE,
        "Inside the table the model difference above dominates.  Outside it the frozen end "
        "row of UT1 − UTC and x, y costs up to {outside_arcsec:.1f}″ ({outside_where}).  On "
        "the days that end in a leap second up to {leap} ({leap_where}), as on any other day.",
    ),
    "teme": RowText(
        "TEME → ITRF matrix",
        "astropy TEME → ITRS",
        SPAN_TABLE,
        "Same construction (IAU 1982 GMST and polar motion) at astropy's own x, y and "
        "UT1 − UTC: the difference is the Earth-orientation data (see the astropy row "
        "above).",
    ),
    "gcrs": RowText(
        "ITRF → J2000 against ITRS → GCRS",
        "astropy default (IAU 2006/2000A, CIO based)",
        SPAN_TABLE,
        "Different frames and models: GCRS differs from J2000 by the frame bias "
        "(about 23 mas), IAU 2006/2000A precession-nutation plus the IERS pole offsets "
        "dX, dY that astropy applies differ from IAU 1976/1980 by tens of mas, and "
        "astropy uses its own Earth-orientation table.  Use this row as the size of "
        "what the IAU 1980 frames leave out, not as an error of tempyx.",
    ),
    "gcrs_built_in": RowText(
        "ITRF → J2000 against ITRS → GCRS, built-in tables",
        "astropy default, astropy-iers-data {iers_data}",
        "{first} – {today}",
        "The row above from the first row of astropy's IERS-A table to "
        "today, by stretch: outside 1992-05-01 – 2023-11-30 the built-in tables hold an end "
        "row, and the Earth has turned on.",
    ),
    "gcrs_current": RowText(
        "ITRF → J2000 against ITRS → GCRS, current IERS data",
        "astropy default, astropy-iers-data {iers_data}",
        "{first} – {today}",
        "The same for tempyx built with tables generated from "
        "astropy-iers-data's finals2000A.all and Leap_Second.dat (`make test-current`): "
        "only the model and frame differences of the row above remain, in every stretch.",
    ),
}


def row(key: str, largest: str, where: str, **figures) -> Row:
    """The row ROWS[key], its templates filled with the figures."""
    text = ROWS[key]
    return Row(
        text.quantity.format(**figures),
        text.reference.format(**figures),
        text.span.format(**figures),
        largest,
        where,
        text.why.format(**figures),
    )


PAGE = """\
# Accuracy

How closely tempyx agrees with pyerfa (ERFA), astropy and the IERS Earth-orientation
series.  Generated by `tools/accuracy_report.py`; do not edit by hand.  Regenerate with

```sh
{command}
```

The tool needs matplotlib and astropy (`.venv/bin/python -m pip install astropy
matplotlib`), which are no dependencies of tempyx or of its tests.  `make test-current`
builds the tempyx with current IERS data that the last rows compare.

## What was compared

- Instants: every UTC day from {first_day} to {last_day}, at 0h and at one time of
  day drawn with seed {seed}: {samples} instants.  astropy's frame
  transforms are slow, so the astropy rows use every {stride}th instant
  ({astropy_samples}).
- pyerfa {pyerfa} (ERFA {erfa}), given the same
  calendar fields; for sidereal time and the matrices it is given tempyx's own
  UT1 − UTC and polar motion, so that those rows compare models, not data.
- The IERS `finals.all` series (Bulletin A columns; rows {finals_first} to {finals_last}, predictions
  at the end), interpolated linearly on the UTC day with UT1 − UTC taken through
  UT1 − TAI so that it steps at leap seconds.  The built-in table was cut from these
  columns.
- astropy {astropy} with `iers.conf.auto_download = False`: its bundled
  IERS-A table `{table}` ({table_first} to {table_last}) from astropy-iers-data
  {iers_data}.  astropy's default celestial
  frames use IAU 2006/2000A precession-nutation, the CIO-based transformation and
  the IERS pole offsets; the IAU 1982 / 1994 sidereal-time models and the TEME frame
  use the same older models as tempyx.  Rows against astropy cover the span of the
  built-in table, except the last two, which run from {table_first} to the day of the report.
- A second tempyx, built with tables generated from the same astropy-iers-data
  release {iers_data} (`finals2000A.all`, Bulletin A columns with their
  predictions, and `Leap_Second.dat`): {current_build}
- Angles between two rotation matrices A and B are the rotation angle of A·Bᵀ.
  1 mas = 0.001″ ≈ 4.85e-9 rad; 1 µas = 0.001 mas.

## Results

| Quantity | Reference | Instants | Largest difference | Where (UTC) | Why |
|---|---|---|---|---|---|
{rows}

![Absolute differences against time](accuracy.png)

## Reading the figures

- The time scales agree with ERFA to the resolution of one double Julian date:
  {jd_utc_us:.0f} µs at worst for JD(UTC), {jd_tt_us:.0f} µs for JD(TT), which is formed by
  two more rounded sums.  Work from the calendar fields (or ERFA's two-part dates)
  where you need better than that.
- Within 1992-05-01 – 2023-11-30 the built-in Earth orientation reproduces the IERS
  Bulletin A values to their rounding, also on the {leap_days_in_table} days there that end in a
  leap second, where UT1 − UTC runs towards the next row less the 1 s step (up to
  {leap_us:.2f} µs off there; see the days below).
- Outside that span UT1 − UTC, x and y are those of the nearest end row.  Before
  1992-05-01 this costs up to {ut1_before_s:.2f} s of UT1 ({ut1_before_where}); after 2023-11-30
  up to {ut1_after_ms:.0f} ms by the file's last row ({ut1_after_where}), growing with the Earth's drift.
{current_reading}\
- The IAU 1980 models themselves are what they are: the IERS celestial pole offsets
  of Bulletin A, which correct IAU 1980 nutation to the observed pole and which
  neither tempyx nor `erfa.nutm80` applies, reach dψ = {dpsi_mas:.0f} mas and dε = {deps_mas:.0f} mas between 1992 and 2023,
  a displacement of the pole by up to {pole_mas:.0f} mas.

## Days that end in a leap second

UTC steps back by 1 s at a leap second, UT1 runs on: from 23:59:59 to the next 0h
the labels move by one second but two pass.  tempyx interpolates UT1 − UTC on
such a day towards the next row less the step, so that the step falls where UTC
steps; astropy does the same.  Every day since 1972 that ends in a leap second
and lies inside astropy's table, sampled each hour from 0h to 23h, at 23:59:59
and at the next 0h; the difference is the largest over the day, and the UT1
that passes from 23:59:59 to 0h is 1 s of labels plus the change of UT1 − UTC.
tempyx reads the Bulletin A columns (the built-in table, and the build with
current IERS data from astropy's own `finals2000A.all`), astropy prefers the
file's Bulletin B columns where they exist: the differences are those between
the bulletins, as on any other day (see UT1 − UTC above).  Interpolating
straight across the step instead would put UT1 up to a second off late on
these days.

{leap_day_table}
"""

CURRENT_BUILD = "`make test-current` installs it into `build/current/site`."
NO_CURRENT_BUILD = "**not measured in this run** (no `build/current/site`)."

CURRENT_READING = """\
- Against astropy's ITRS → GCRS with the same current IERS data, from 1973 to
  {today}, the largest differences by stretch are, with the built-in tables,
  {built_in}; with tables generated from
  astropy-iers-data {iers_data}, {current}: the
  model floor of the IAU 1976/1980 frames (frame bias, IAU 2000A nutation and the
  pole offsets) everywhere.  See the guide's "Keeping Earth orientation current".
"""

LEAP_DAY_HEAD = "| Day | built-in tables: largest UT1 − UTC difference | UT1 from 23:59:59 to 0h "
LEAP_DAY_HEAD_CURRENT = "| current IERS data: largest difference | UT1 from 23:59:59 to 0h "
LEAP_DAY_HEAD_ASTROPY = "| astropy: UT1 from 23:59:59 to 0h |"


def leap_day_table(rows: list[tuple[str, ...]], current: bool) -> str:
    """The table of the days that end in a leap second, with the columns of
    the build with current IERS data when it was measured."""
    head = LEAP_DAY_HEAD + (LEAP_DAY_HEAD_CURRENT if current else "") + LEAP_DAY_HEAD_ASTROPY
    rule = "|---|---|---|" + ("---|---|" if current else "") + "---|"
    return "\n".join([head, rule, *("| " + " | ".join(r) + " |" for r in rows)])


def current_reading(current: dict | None) -> str:
    """The bullet on the build with current IERS data, when it was measured."""
    if not current:
        return ""

    def stretches(label: str) -> str:
        return ", ".join(f"{k} {v:.3g} mas" for k, (v, _) in current[label].items())

    return CURRENT_READING.format(
        today=current["today"],
        built_in=stretches("built-in tables"),
        iers_data=current["iers_data"],
        current=stretches("current IERS data"),
    )


def page(rows: list[Row], figures: dict, command: str, kept: str) -> str:
    """docs/accuracy.md: the page with the rows and the figures, then the
    sections kept from the page it replaces."""
    table = "\n".join(
        f"| {r.quantity} | {r.reference} | {r.span} | {r.largest} | {r.where} | {r.why} |"
        for r in rows
    )
    current = figures["current"]
    text = PAGE.format(
        command=command,
        first_day=FIRST_DAY,
        last_day=LAST_DAY,
        seed=SEED,
        stride=ASTROPY_STRIDE,
        rows=table,
        current_build=CURRENT_BUILD if current else NO_CURRENT_BUILD,
        current_reading=current_reading(current),
        leap_day_table=leap_day_table(figures["leap_days"], current is not None),
        **figures,
    )
    return text + kept


# Sections of accuracy.md measured by other tools (tools/platform_agreement.py
# compares builds for different machines); kept as they stand.
HAND_WRITTEN = "## Across machines"


def hand_written_sections(path: Path) -> str:
    """The hand-written sections at the end of the existing accuracy.md, if any."""
    if not path.is_file():
        return ""
    text = path.read_text()
    at = text.find("\n" + HAND_WRITTEN + "\n")
    return "\n" + text[at + 1 :].rstrip("\n") + "\n" if at >= 0 else ""
