"""The table generators in tools/: the built-in tables regenerate byte for byte
from the repository's IERS files, a whole finals file becomes a table of its
own values, both leap-second formats are read, and every kind of damaged file
is refused with its file, line and reason, leaving no output behind."""

from __future__ import annotations

import contextlib
import datetime as dt
import io
import os
import re
import shutil
import subprocess
import sys
from decimal import Decimal
from pathlib import Path
from types import SimpleNamespace

import pytest

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
FIXTURES = ROOT / "tests/fixtures/iers"
FINALS = FIXTURES / "finals_sample.all"  # 4 observed rows, 2 predicted, 2 without values
LEAP_DAT = ROOT / "data/iers/Leap_Second.dat"
LEAP_LIST = FIXTURES / "leap-seconds_sample.list"


sys.path.insert(0, str(TOOLS))
import check_tables
import gen_eop_table
import gen_leap_seconds
import gen_nutation_plan
import iers_files

GENERATORS = {
    "gen_eop_table.py": gen_eop_table,
    "gen_leap_seconds.py": gen_leap_seconds,
    "gen_nutation_plan.py": gen_nutation_plan,
}


def generate(tool: str, *args: str | Path) -> SimpleNamespace:
    """Runs a generator's command line in this process (the configure tests
    below run them as scripts): exit status, standard output and error."""
    module = GENERATORS[tool]
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = module.run(module.main, [tool, *map(str, args)])
    return SimpleNamespace(returncode=status, stdout=out.getvalue(), stderr=err.getvalue())


def constants(source: str) -> dict[str, str]:
    """The scalar constants and the arrays of a generated source, as text."""
    out = dict(re.findall(r"const (?:int|double) (\w+) = ([^;{]+);", source))
    for name, body in re.findall(r"const double (\w+)\[\] = \{(.*?)\};", source, re.DOTALL):
        out[name] = [v.strip() for v in body.split(",") if v.strip()]
    return out


def finals_values(path: Path) -> list[tuple[str, str, str, str]]:
    """MJD, x, y, UT1-UTC text of every row of a finals file that has them."""
    rows = []
    for line in path.read_text().splitlines():
        fields = (line[7:15], line[18:27], line[37:46], line[58:68])
        if all(f.strip() for f in fields):
            rows.append(tuple(f.strip() for f in fields))
    return rows


@pytest.mark.parametrize(
    ("tool", "source", "committed"),
    [
        ("gen_eop_table.py", "data/iers/finals.all", "src/tempyx/data/eop_table.cpp"),
        (
            "gen_leap_seconds.py",
            "data/iers/Leap_Second.dat",
            "src/tempyx/data/leap_seconds_table.cpp",
        ),
        (
            "gen_nutation_plan.py",
            "src/tempyx/data/nutation_table.hpp",
            "src/tempyx/frames/nutation_plan.hpp",
        ),
    ],
)
def test_built_in_table_regenerates_byte_for_byte(tmp_path, tool, source, committed):
    out = tmp_path / "table.cpp"
    run = generate(tool, ROOT / source, out)
    assert run.returncode == 0, run.stderr
    assert out.read_bytes() == (ROOT / committed).read_bytes()


def test_whole_file_table_holds_every_row_with_values_exactly_as_written(tmp_path):
    out = tmp_path / "eop_table.cpp"
    run = generate("gen_eop_table.py", "--whole-file", FINALS, out)
    assert run.returncode == 0, run.stderr
    table = constants(out.read_text())
    rows = finals_values(FINALS)
    assert len(rows) == 6
    assert table["EOP_ROWS"] == "6"
    assert table["EOP_LAST_OBSERVED_MJD"] == "61027.0"  # the last row flagged I, I
    for name, k in (("vEOPMJD", 0), ("vEOPx", 1), ("vEOPy", 2), ("vUTC_MINUS_UT1", 3)):
        assert [Decimal(v) for v in table[name]] == [Decimal(r[k]) for r in rows], name
    # Seven decimals of UT1-UTC survive: no rounding to the built-in table's six.
    assert "0.0749115" in table["vUTC_MINUS_UT1"]
    assert "61029 (2025-12-20)" in run.stdout and "observed to MJD 61027" in run.stdout
    assert f"// Summary: {run.stdout.strip()}" in out.read_text()


def test_whole_file_table_counts_every_row_it_leaves_out(tmp_path):
    # Past the last row with all three values: two rows predict UT1-UTC alone,
    # then one the pole alone, then one x alone, then two days without values.
    lines = FINALS.read_text().splitlines()
    # Days 1 to 4 after the sample's last (2025-12-22, MJD 61031), without values.
    more = [put(put(lines[7], 1, f"2512{22 + k:02d}"), 8, f"{61031 + k:8.2f}") for k in range(1, 5)]
    more[0] = put(put(put(more[0], 17, "P"), 19, " 0.120000"), 38, " 0.250000")
    more[1] = put(put(more[1], 17, "P"), 19, " 0.119000")
    for i, value in ((6, " 0.0768000"), (7, " 0.0773000")):
        lines[i] = put(put(lines[i], 58, "P"), 59, value)
    src = tmp_path / "finals.all"
    src.write_text("\n".join(lines + more) + "\n")
    run = generate("gen_eop_table.py", "--whole-file", src, tmp_path / "out.cpp")
    assert run.returncode == 0, run.stderr
    assert constants((tmp_path / "out.cpp").read_text())["EOP_ROWS"] == "6"
    assert run.stdout.endswith(
        "; left out after the last row with UT1-UTC and both pole values: 2 rows with "
        "UT1-UTC but not the pole, 2 with the pole but not UT1-UTC, 2 without values\n"
    )


def test_negative_leap_second_is_accepted(tmp_path):
    src = tmp_path / "Leap_Second.dat"
    text = LEAP_DAT.read_text().replace("28 June 2027", "28 June 2029").rstrip("\n")
    src.write_text(text + "\n    61771.0    1  1 2028       36\n")
    run, table = leap_table(tmp_path, src)
    assert run.returncode == 0, run.stderr
    assert table["vTAI_MINUS_UTC"][-2:] == ["37.0", "36.0"]
    assert "29 rows, the last 2028-01-01 (TAI-UTC 36.0 s)" in run.stdout


@pytest.mark.parametrize("umask", [0o022, 0o077, 0o002])
def test_generated_files_get_the_permissions_of_any_new_file(tmp_path, umask):
    out = tmp_path / "eop_table.cpp"
    old = os.umask(umask)
    try:
        run = generate("gen_eop_table.py", "--whole-file", FINALS, out)
    finally:
        os.umask(old)
    assert run.returncode == 0, run.stderr
    assert out.stat().st_mode & 0o777 == 0o666 & ~umask


def test_predictions_only_file_reports_no_observed_row(tmp_path):
    lines = FINALS.read_text().splitlines()
    predicted = [line[:16] + "P" + line[17:57] + "P" + line[58:] for line in lines[4:6]]
    src = tmp_path / "finals.daily"
    src.write_text("\n".join(predicted) + "\n")
    run = generate("gen_eop_table.py", "--whole-file", src, tmp_path / "out.cpp")
    assert run.returncode == 0, run.stderr
    table = constants((tmp_path / "out.cpp").read_text())
    assert table["EOP_ROWS"] == "2"
    assert table["EOP_LAST_OBSERVED_MJD"] == "61027.0"  # one day before the first row


def put(line: str, first: int, text: str) -> str:
    """line with text written from 1-based column first on."""
    return line[: first - 1] + text + line[first - 1 + len(text) :]


def edit(i: int, first: int, text: str):
    """A change to the sample: text written into line i (0-based) from column first on."""
    return lambda lines: [put(x, first, text) if k == i else x for k, x in enumerate(lines)]


def test_further_finals_fields_are_read_for_the_rows_kept(tmp_path):
    """The pole offsets and Bulletin B columns, which no table holds (the
    accuracy report compares with them): one value a row kept, None where
    blank; a damaged field is refused as the table's own fields are."""
    rows = iers_files.read_finals(FINALS).rows
    further = iers_files.further_fields(FINALS, rows)
    assert [str(v) for v in further["dPsi"]] == [
        "-114.745", "-114.643", "-114.582", "-114.576", "-114.632", "-114.670"
    ]  # fmt: skip
    assert further["dEps"][-1] == Decimal("-7.602")
    assert further["Bulletin B UT1-UTC"] == [None] * len(rows)
    damaged = tmp_path / "finals.all"
    damaged.write_text("\n".join(edit(1, 139, "0.1x")(FINALS.read_text().splitlines())) + "\n")
    with pytest.raises(iers_files.TableError) as refused:
        iers_files.further_fields(damaged, iers_files.read_finals(damaged).rows)
    assert str(refused.value) == (
        f"{damaged}:2: error: Bulletin B polar motion x field (columns 135-144) '0.1x' "
        "is not a number"
    )


# Damaged finals files: (case, change to the sample's lines, line named, reason).
FINALS_FAULTS = [
    ("empty file", lambda ls: [], 1, "the file is empty"),
    ("blank file", lambda ls: ["", "   "], 1, "the file is empty"),
    (
        "short line",
        lambda ls: ls[:2] + [ls[2][:50]] + ls[3:],
        3,
        "short line: it ends at column 50",
    ),
    ("line without MJD", lambda ls: ls[:1] + [ls[1][:10]] + ls[2:], 2, "before the MJD"),
    ("blank line inside", lambda ls: ls[:3] + [""] + ls[3:], 4, "short line"),
    (
        "non-numeric pole value",
        edit(1, 19, " 0.11x970"),
        2,
        "polar motion x field (columns 19-27) '0.11x970' is not a number",
    ),
    (
        "non-numeric UT1-UTC",
        edit(4, 59, " 0.07568-1"),
        5,
        "UT1-UTC field (columns 59-68) '0.07568-1' is not a number",
    ),
    (
        "non-finite value",
        edit(4, 38, "      nan"),
        5,
        "polar motion y field (columns 38-46) 'nan' is not a number",
    ),
    (
        "non-numeric MJD",
        edit(3, 8, "61O27.00"),
        4,
        "MJD field (columns 8-15) '61O27.00' is not a number",
    ),
    (
        "MJD not a whole day",
        edit(3, 8, "61027.50"),
        4,
        "MJD 61027.50 is not 0h UTC of a day",
    ),
    (
        "missing day",
        lambda ls: ls[:2] + ls[3:],
        3,
        "MJD 61027 is not one day after the previous row's MJD 61025",
    ),
    (
        "repeated day",
        lambda ls: ls[:3] + ls[2:],
        4,
        "MJD 61026 is not one day after the previous row's MJD 61026",
    ),
    (
        "date not the MJD's",
        edit(2, 1, "251218"),
        3,
        "date '251218' (columns 1-6) is not that of MJD 61026 (2025-12-17)",
    ),
    (
        "gap in UT1-UTC",
        edit(2, 59, " " * 10),
        3,
        "gap: the row of MJD 61026 has no UT1-UTC, but later rows (from line 4, MJD 61027)",
    ),
    (
        "gap in the pole",
        edit(0, 19, " " * 9),
        1,
        "gap: the row of MJD 61024 has no polar motion x",
    ),
    (
        "unknown flag",
        edit(5, 58, "X"),
        6,
        "UT1-UTC flag (column 58) is 'X', not I or P",
    ),
    ("no row with values", lambda ls: ls[6:], 1, "no row has UT1-UTC and both pole coordinates"),
]


@pytest.mark.parametrize(
    ("change", "line", "reason"),
    [case[1:] for case in FINALS_FAULTS],
    ids=[case[0] for case in FINALS_FAULTS],
)
@pytest.mark.parametrize("mode", [["--whole-file"], []], ids=["whole file", "built-in"])
def test_damaged_finals_file_is_refused_naming_file_line_and_reason(
    tmp_path, mode, change, line, reason
):
    src = tmp_path / "finals.all"
    src.write_text("".join(f"{x}\n" for x in change(FINALS.read_text().splitlines())))
    out_dir = tmp_path / "out"
    run = generate("gen_eop_table.py", *mode, src, out_dir / "eop_table.cpp")
    assert run.returncode == 1
    assert run.stderr.startswith(f"{src}:{line}: error: "), run.stderr
    assert reason in run.stderr
    assert not out_dir.exists() or not any(out_dir.iterdir())


def test_refused_file_leaves_an_earlier_table_untouched(tmp_path):
    out = tmp_path / "eop_table.cpp"
    out.write_text("earlier table\n")
    src = tmp_path / "finals.all"
    src.write_text("\n".join(FINALS.read_text().splitlines()[:-3:2]) + "\n")
    run = generate("gen_eop_table.py", "--whole-file", src, out)
    assert run.returncode == 1 and "not one day after" in run.stderr
    assert out.read_text() == "earlier table\n"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["eop_table.cpp", "finals.all"]


def test_missing_file_is_refused_by_name(tmp_path):
    missing = tmp_path / "finals2000A.all"
    for tool in ("gen_eop_table.py", "gen_leap_seconds.py"):
        run = generate(tool, missing, tmp_path / "out.cpp")
        assert run.returncode == 1
        assert run.stderr.strip() == f"{missing}: error: no such file"
    assert list(tmp_path.iterdir()) == []


def test_built_in_table_needs_every_day_of_its_span(tmp_path):
    run = generate("gen_eop_table.py", FINALS, tmp_path / "out.cpp")
    assert run.returncode == 1
    assert run.stderr.strip() == f"{FINALS}: error: lacks 11536 days, first MJD 48743"


# --------------------------------------------------------------------------- leap seconds


def leap_table(tmp_path: Path, src: Path) -> tuple[SimpleNamespace, dict]:
    out = tmp_path / "leap_seconds_table.cpp"
    run = generate("gen_leap_seconds.py", src, out)
    return run, constants(out.read_text()) if out.exists() else {}


@pytest.mark.parametrize("src", [LEAP_DAT, LEAP_LIST], ids=["Leap_Second.dat", "leap-seconds.list"])
def test_both_leap_second_formats_give_the_same_table(tmp_path, src):
    run, table = leap_table(tmp_path, src)
    assert run.returncode == 0, run.stderr
    assert run.stderr == ""
    assert table["LEAP_ROWS"] == "28"
    assert table["vLEAP_JDS"][0] == "2441317.5" and table["vLEAP_JDS"][-1] == "2457754.5"
    assert table["vTAI_MINUS_UTC"] == [f"{s}.0" for s in range(10, 38)]
    assert table["LEAP_SECONDS_EXPIRY_JD"] == "2461584.5"  # 2027-06-28 0h UTC


def test_system_leap_seconds_list_agrees_with_the_iers_file(tmp_path):
    system = Path("/usr/share/zoneinfo/leap-seconds.list")
    if not system.exists():
        pytest.skip("no leap-seconds.list on this system")
    _, ours = leap_table(tmp_path, LEAP_DAT)
    run, theirs = leap_table(tmp_path, system)
    assert run.returncode == 0, run.stderr
    n = int(theirs["LEAP_ROWS"])
    assert theirs["vLEAP_JDS"] == ours["vLEAP_JDS"][:n]
    assert theirs["vTAI_MINUS_UTC"] == ours["vTAI_MINUS_UTC"][:n]


def replace_line(text: str, old: str, new: str) -> str:
    assert old in text, old
    return text.replace(old, new, 1)


# Damaged leap-second files: (case, file, change to its text, line named, reason).
DAT_2017 = "    57754.0    1  1 2017       37"
LEAP_FAULTS = [
    ("empty", LEAP_DAT, lambda t: "\n\n", 1, "the file is empty"),
    (
        "first row not 1972",
        LEAP_DAT,
        lambda t: "".join(x for x in t.splitlines(True) if x.startswith("#") or " 201" in x),
        14,
        (
            "the first row is 2012-07-01 (TAI-UTC 35 s), but a leap-second table starts with "
            "1972-01-01 (10 s)"
        ),
    ),
    (
        "first row 1972 but not 10 s",
        LEAP_DAT,
        lambda t: "".join(
            x[:-3] + f"{int(x[-3:]) - 1:2d}\n" if not x.startswith("#") else x
            for x in t.splitlines(True)
        ),
        14,
        "the first row is 1972-01-01 (TAI-UTC 9 s)",
    ),
    (
        "dates not increasing",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57204.0    1  7 2015       37"),
        41,
        "date 2015-07-01 does not follow the previous row's 2015-07-01",
    ),
    (
        "step of half a second",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  1 2017       36.5"),
        41,
        "TAI-UTC steps from 36 s to 36.5 s, not by +1 or -1 s (one leap second)",
    ),
    (
        "step of two seconds",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  1 2017       38"),
        41,
        "TAI-UTC steps from 36 s to 38 s, not by +1 or -1 s",
    ),
    (
        "no step",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  1 2017       36"),
        41,
        "TAI-UTC steps from 36 s to 36 s",
    ),
    (
        "missing field",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  1 2017"),
        41,
        "4 fields where 5 belong",
    ),
    (
        "non-numeric offset",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  1 2017       3x"),
        41,
        "TAI-UTC '3x' is not a number",
    ),
    (
        "date not the MJD's",
        LEAP_DAT,
        lambda t: replace_line(t, DAT_2017, "    57754.0    1  7 2017       37"),
        41,
        "date 2017-07-01 is not that of MJD 57754 (2017-01-01)",
    ),
    (
        "no expiry",
        LEAP_DAT,
        lambda t: replace_line(t, "File expires on 28 June 2027", "File expiry unknown"),
        41,
        "no expiry date",
    ),
    (
        "list: time stamp not at 0h",
        LEAP_LIST,
        lambda t: replace_line(t, "3692217600\t37", "3692217601\t37"),
        35,
        "time stamp 3692217601 is not 0h UTC of a day",
    ),
    (
        "list: dates not increasing",
        LEAP_LIST,
        lambda t: replace_line(t, "3692217600\t37", "3644697600\t37"),
        35,
        "date 2015-07-01 does not follow the previous row's 2015-07-01",
    ),
    (
        "list: extra field",
        LEAP_LIST,
        lambda t: replace_line(t, "3692217600\t37", "3692217600\t37\t1"),
        35,
        "3 fields where 2 belong",
    ),
]


@pytest.mark.parametrize(
    ("src", "change", "line", "reason"),
    [case[1:] for case in LEAP_FAULTS],
    ids=[case[0] for case in LEAP_FAULTS],
)
def test_damaged_leap_second_file_is_refused_naming_file_line_and_reason(
    tmp_path, src, change, line, reason
):
    bad = tmp_path / src.name
    bad.write_text(change(src.read_text()))
    run, table = leap_table(tmp_path, bad)
    assert run.returncode == 1
    assert run.stderr.startswith(f"{bad}:{line}: error: "), run.stderr
    assert reason in run.stderr
    assert table == {}
    assert [p.name for p in tmp_path.iterdir()] == [bad.name]


@pytest.mark.parametrize(
    ("src", "old", "new", "line"),
    [
        (LEAP_DAT, "File expires on 28 June 2027", "File expires on 28 June 2016", 7),
        (LEAP_LIST, "#@\t4023129600", "#@\t3676060800", 6),
    ],
    ids=["Leap_Second.dat", "leap-seconds.list"],
)
def test_expired_leap_second_file_warns_with_its_date_and_still_builds(
    tmp_path, src, old, new, line
):
    expired = tmp_path / src.name
    expired.write_text(replace_line(src.read_text(), old, new))
    run, table = leap_table(tmp_path, expired)
    assert run.returncode == 0
    assert run.stderr.startswith(f"{expired}:{line}: warning: the file expired on 2016-06-28")
    assert table["LEAP_ROWS"] == "28"
    assert table["LEAP_SECONDS_EXPIRY_JD"] == "2457567.5"


# --------------------------------------------------------------------------- CMake


def cmake() -> str:
    found = shutil.which(
        "cmake", path=f"{Path(sys.executable).parent}{os.pathsep}{os.environ['PATH']}"
    )
    if not found:
        pytest.skip("cmake not found")
    return found


def configure(tmp_path: Path, **defines: Path | str) -> subprocess.CompletedProcess:
    args = [f"-DTEMPYX_{k}={v}" for k, v in defines.items()]
    return subprocess.run(
        [
            cmake(),
            "-S",
            str(ROOT),
            "-B",
            str(tmp_path / "build"),
            "-DTEMPYX_BUILD_PYTHON=OFF",
            "-DTEMPYX_BUILD_TESTS=OFF",
            "-DTEMPYX_INSTALL=OFF",
            # Eigen from this interpreter's environment (cmeel-eigen), whatever
            # Python CMake would find on PATH.
            f"-DPython_EXECUTABLE={sys.executable}",
            *args,
        ],
        capture_output=True,
        text=True,
        check=False,
        cwd=tmp_path,
    )


def test_configure_says_what_the_built_in_tables_hold(tmp_path):
    run = configure(tmp_path)
    assert run.returncode == 0, run.stderr
    lines = [
        (
            "tempyx: Earth orientation: the built-in table, MJD 48743 (1992-05-01) to 60278 "
            "(2023-11-30), observed to MJD 60278 (2023-11-30)"
        ),
        (
            "tempyx: leap seconds: the built-in table (data/iers/Leap_Second.dat), 28 rows, "
            "the last 2017-01-01 (TAI-UTC 37.0 s), the file expires on 2027-06-28"
        ),
    ]
    for line in lines:
        assert f"-- {line}\n" in run.stdout
    assert (tmp_path / "build/tempyx_tables.txt").read_text().splitlines()[:2] == lines


def test_configure_takes_relative_paths_from_the_source_directory_and_names_them_whole(tmp_path):
    run = configure(  # run from tmp_path, not the source directory
        tmp_path, EOP_FILE=FINALS.relative_to(ROOT), LEAP_SECONDS_FILE=LEAP_LIST.relative_to(ROOT)
    )
    assert run.returncode == 0, run.stderr
    # Both files named by their absolute paths, the summary's ';' without CMake's escape.
    summary = (tmp_path / "build/tempyx_tables.txt").read_text().splitlines()
    assert summary == [
        (
            f"tempyx: Earth orientation: from {FINALS}, MJD 61024 (2025-12-15) to 61029 "
            "(2025-12-20), observed to MJD 61027 (2025-12-18); left out after the last row "
            "with UT1-UTC and both pole values: 0 rows with UT1-UTC but not the pole, 0 with "
            "the pole but not UT1-UTC, 2 without values"
        ),
        (
            f"tempyx: leap seconds: from {LEAP_LIST}, 28 rows, the last 2017-01-01 "
            "(TAI-UTC 37.0 s), the file expires on 2027-06-28"
        ),
    ]
    for line in summary:
        assert f"-- {line}\n" in run.stdout


def test_configure_refuses_a_path_with_a_semicolon_naming_it_as_given(tmp_path):
    run = configure(tmp_path, EOP_FILE="x;y/finals2000A.all")
    assert run.returncode != 0
    assert "TEMPYX_EOP_FILE 'x;y/finals2000A.all' holds a ';'" in run.stderr


def test_configure_generates_tables_from_the_files_given_and_warns_when_expired(tmp_path):
    expired = tmp_path / "Leap_Second.dat"
    expired.write_text(
        replace_line(LEAP_DAT.read_text(), "expires on 28 June 2027", "expires on 1 July 2000")
    )
    run = configure(tmp_path, EOP_FILE=FINALS, LEAP_SECONDS_FILE=expired)
    assert run.returncode == 0, run.stderr
    assert "the file expired on 2000-07-01" in run.stderr
    assert "tempyx: warning: the leap-second table expired on 2000-07-01" in run.stderr
    assert "MJD 61024 (2025-12-15) to 61029 (2025-12-20), observed to MJD 61027" in run.stdout
    generated = tmp_path / "build/generated/tempyx/data"
    assert constants((generated / "eop_table.cpp").read_text())["EOP_ROWS"] == "6"
    assert constants((generated / "leap_seconds_table.cpp").read_text())["LEAP_ROWS"] == "28"


def test_configure_stops_on_a_damaged_file_naming_its_line(tmp_path):
    bad = tmp_path / "finals.all"
    lines = FINALS.read_text().splitlines()
    bad.write_text("\n".join(lines[:2] + lines[3:]) + "\n")
    run = configure(tmp_path, EOP_FILE=bad)
    assert run.returncode != 0
    assert f"{bad}:3: error: MJD 61027 is not one day after" in run.stderr
    assert not (tmp_path / "build/generated/tempyx/data/eop_table.cpp").exists()


# --------------------------------------------------------------------------- tables that agree


def finals_file(path: Path, first: dt.date, ut1_minus_utc: list[str]) -> Path:
    """A finals file of consecutive days from first, the sample's first row's
    pole on each, with the UT1-UTC values given (seconds, as text)."""
    template = FINALS.read_text().splitlines()[0]
    lines = []
    for k, value in enumerate(ut1_minus_utc):
        day = first + dt.timedelta(days=k)
        mjd = (day - dt.date(1858, 11, 17)).days
        line = put(put(template, 1, day.strftime("%y%m%d")), 8, f"{mjd:8.2f}")
        lines.append(put(line, 59, f"{value:>10}"))
    path.write_text("\n".join(lines) + "\n")
    return path


def leap_file(path: Path, drop: str | None = None, add: str | None = None) -> Path:
    """The repository's Leap_Second.dat, less the row holding drop, plus the row add."""
    lines = [x for x in LEAP_DAT.read_text().splitlines() if not (drop and drop in x)]
    path.write_text("\n".join(lines + ([add] if add else [])) + "\n")
    return path


AROUND_2017 = dt.date(2016, 12, 30)  # two days before the leap second's 0h, two after
STEP_2017 = ["-0.4075000", "-0.4080000", " 0.5915000", " 0.5910000"]
NO_STEP_2017 = ["-0.4075000", "-0.4080000", "-0.4085000", "-0.4090000"]
LEAP_2020 = "    58849.0    1  1 2020       38"


def agreement(tmp_path: Path, eop: Path | None, leap: Path | None) -> SimpleNamespace:
    """tools/check_tables.py on the tables of the files given (None: the
    built-in table), named as the build names them."""
    sources: list[Path] = []
    names: list[str] = []
    for path, tool, built_in, args in (
        (eop, "gen_eop_table.py", "eop_table.cpp", ["--whole-file"]),
        (leap, "gen_leap_seconds.py", "leap_seconds_table.cpp", []),
    ):
        if path is None:
            sources.append(ROOT / "src/tempyx/data" / built_in)
            names.append("the built-in table")
        else:
            sources.append(tmp_path / built_in)
            assert generate(tool, *args, path, sources[-1]).returncode == 0
            names.append(str(path))
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        args = [str(x) for pair in zip(sources, names, strict=True) for x in pair]
        status = check_tables.main(["check_tables.py", *args])
    return SimpleNamespace(returncode=status, stdout=out.getvalue(), stderr=err.getvalue())


@pytest.mark.parametrize(
    ("eop", "leap", "error"),
    [
        pytest.param(
            lambda d: finals_file(d / "finals.all", AROUND_2017, STEP_2017),
            lambda d: leap_file(d / "Leap_Second.dat"),
            None,
            id="both files, stepping together",
        ),
        pytest.param(
            lambda d: finals_file(d / "finals.all", AROUND_2017, STEP_2017),
            None,
            None,
            id="finals file, built-in leap seconds",
        ),
        pytest.param(
            lambda d: finals_file(d / "finals.all", AROUND_2017, NO_STEP_2017),
            None,
            "the Earth-orientation table ({eop}) and the leap-second table (the built-in "
            "table) disagree on 2017-01-01 (MJD 57754): UT1-UTC steps by -0.0005 s from the "
            "day before, where the leap-second table has a leap second of +1.0 s.",
            id="finals file without the step",
        ),
        pytest.param(
            None,
            lambda d: leap_file(d / "Leap_Second.dat", add=LEAP_2020),
            "the Earth-orientation table (the built-in table) and the leap-second table "
            "({leap}) disagree on 2020-01-01 (MJD 58849): UT1-UTC steps by -0.000",
            id="leap file with a leap second the built-in table lacks",
        ),
        pytest.param(
            None,
            lambda d: leap_file(d / "Leap_Second.dat", drop="2017"),
            "the Earth-orientation table (the built-in table) and the leap-second table "
            "({leap}) disagree on 2017-01-01 (MJD 57754): UT1-UTC steps by +0.999",
            id="leap file without a leap second of the built-in table",
        ),
        pytest.param(
            lambda d: finals_file(d / "finals.all", AROUND_2017, STEP_2017),
            lambda d: leap_file(d / "Leap_Second.dat", drop="2017"),
            "the Earth-orientation table ({eop}) and the leap-second table ({leap}) disagree "
            "on 2017-01-01 (MJD 57754): UT1-UTC steps by +0.9995 s from the day before, where "
            "the leap-second table has no leap second.",
            id="both files, a step without a leap second",
        ),
    ],
)
def test_tables_must_step_together_at_each_leap_second_and_nowhere_else(tmp_path, eop, leap, error):
    eop, leap = eop(tmp_path) if eop else None, leap(tmp_path) if leap else None
    run = agreement(tmp_path, eop, leap)
    if error is None:
        assert (run.returncode, run.stderr) == (0, "")
        return
    assert run.returncode == 1
    assert run.stderr.startswith("tempyx: error: " + error.format(eop=eop, leap=leap)), run.stderr


def test_agreement_is_checked_within_the_finals_file_and_counts_every_day(tmp_path):
    eop = finals_file(tmp_path / "finals.all", AROUND_2017, STEP_2017)
    leap = leap_file(tmp_path / "Leap_Second.dat", add=LEAP_2020)
    run = agreement(tmp_path, eop, leap)
    assert run.returncode == 0, run.stderr  # 2020 lies past the finals file
    days = [f"{v:10.7f}" for v in [0.3] * 3 + [1.3] * 3]  # the step a day late
    eop = finals_file(tmp_path / "finals.all", AROUND_2017, days)
    run = agreement(tmp_path, eop, None)
    assert run.returncode == 1
    assert "disagree on 2017-01-01" in run.stderr
    assert "; 1 more day disagrees, the last 2017-01-02." in run.stderr


def test_configure_stops_naming_both_tables_and_the_day_when_they_disagree(tmp_path):
    eop = finals_file(tmp_path / "finals.all", AROUND_2017, NO_STEP_2017)
    run = configure(tmp_path, EOP_FILE=eop)
    assert run.returncode != 0
    assert (
        f"tempyx: error: the Earth-orientation table ({eop}) and the leap-second table (the "
        "built-in table) disagree on 2017-01-01"
    ) in run.stderr
    assert "tempyx: the Earth-orientation and leap-second tables disagree" in run.stderr
