"""The make targets keep the table files chosen: `make install EOP_FILE=...
LEAP_SECONDS_FILE=...` (and so `make current`) is remembered, later plain
installs (`make run`, `make test`) build with the same files, the Python
suite still runs on the built-in tables, and `make builtin` goes back.

The Makefile runs in a scratch directory with a stand-in for the venv's
Python that records every command it is given (pip's arguments one by one,
so that a path with spaces shows whether it was split); nothing is built."""

from __future__ import annotations

import os
import shutil
import subprocess
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]

STAND_IN = """#!/bin/bash
# One record per call: PYTHONPATH, then the arguments, one a line.
{ printf 'PYTHONPATH=%s\\n' "$PYTHONPATH"; printf '%s\\n' "$@"; echo; } >>"$RECORD"
case "$2 $3 $FAIL_BUILD" in "pip install 1") echo "CMake Error: the build failed"; exit 1;; esac
echo "-- tempyx: Earth orientation: as the stand-in says"
"""


@pytest.fixture
def workdir(tmp_path: Path) -> Path:
    if not (shutil.which("make") and shutil.which("flock")):
        pytest.skip("make and flock are needed")
    python = tmp_path / "python"
    python.write_text(STAND_IN)
    python.chmod(0o755)
    return tmp_path


def make(workdir: Path, *args: str, fail: bool = False) -> tuple[str, list[list[str]]]:
    """Runs a make target in workdir: what it printed, and the stand-in's
    calls (each its PYTHONPATH and arguments)."""
    record = workdir / "record"
    record.unlink(missing_ok=True)
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    env.update(RECORD=str(record), FAIL_BUILD="1" if fail else "")
    # Nothing of an outer make (its table choice, a sanitizer run's preload) reaches it.
    for name in ("EOP_FILE", "LEAP_SECONDS_FILE", "BUILTIN_TABLES", "PYTHONPATH", "LD_PRELOAD"):
        env.pop(name, None)
    run = subprocess.run(
        ["make", "-f", str(ROOT / "Makefile"), "-C", str(workdir), "--no-print-directory",
         "-o", ".venv/.deps", f"VPY={workdir / 'python'}", "PYTHON=-", "PYTHON313=-", *args],
        capture_output=True, text=True, env=env, timeout=60, check=False,
    )  # fmt: skip
    assert (run.returncode != 0) == fail, run.stdout + run.stderr
    calls = record.read_text().split("\n\n") if record.exists() else []
    return run.stdout + run.stderr, [c.splitlines() for c in calls if c]


def table_options(call: list[str]) -> list[str]:
    return [a for a in call if a.startswith("cmake.define.TEMPYX_")]


def pip_install(calls: list[list[str]]) -> list[str]:
    (call,) = [c for c in calls if c[1:4] == ["-m", "pip", "install"]]
    return call


SPACED_LEAP = "/dir with space/Leap_Second.dat"


def test_chosen_files_survive_run_and_test_until_make_builtin(workdir):
    spaced_eop = "my files/finals2000A.all"  # relative: taken from the repository
    chosen = [
        f"cmake.define.TEMPYX_EOP_FILE={workdir / spaced_eop}",
        f"cmake.define.TEMPYX_LEAP_SECONDS_FILE={SPACED_LEAP}",
    ]
    out, calls = make(
        workdir, "install", f"EOP_FILE={spaced_eop}", f"LEAP_SECONDS_FILE={SPACED_LEAP}"
    )
    assert table_options(pip_install(calls)) == chosen
    assert "tempyx: Earth orientation: as the stand-in says" in out

    out, calls = make(workdir, "run")
    assert table_options(pip_install(calls)) == chosen
    assert "building with the table files chosen before (build/tables.choice)" in out
    assert calls[-1][1:] == ["examples/tour.py"]

    # The suite runs on the built-in tables, built apart; .venv keeps the choice.
    out, calls = make(workdir, "test-python")
    builtin_build = [c for c in calls if "--target" in c]
    assert len(builtin_build) == 1 and table_options(builtin_build[0]) == []
    assert calls[-1][0] == "PYTHONPATH=build/builtin/site" and calls[-1][1:3] == ["-m", "pytest"]

    # One file named again replaces the whole choice: the other table is built in.
    _, calls = make(workdir, "install", f"LEAP_SECONDS_FILE={SPACED_LEAP}")
    assert table_options(pip_install(calls)) == chosen[1:]
    _, calls = make(workdir, "install")
    assert table_options(pip_install(calls)) == chosen[1:]

    _, calls = make(workdir, "builtin")
    assert table_options(pip_install(calls)) == []
    assert not (workdir / "build/tables.choice").exists()
    _, calls = make(workdir, "test-python")
    assert [c[0] for c in calls] == ["PYTHONPATH="] * 2  # the install, then pytest on .venv
    assert table_options(pip_install(calls)) == []


def test_a_failed_install_keeps_the_earlier_choice_and_says_how_to_leave_it(workdir):
    make(workdir, "install", f"LEAP_SECONDS_FILE={SPACED_LEAP}")
    choice = (workdir / "build/tables.choice").read_text()
    make(workdir, "install", "EOP_FILE=/elsewhere/finals.all", fail=True)
    assert (workdir / "build/tables.choice").read_text() == choice
    out, _ = make(workdir, "install", fail=True)
    assert "CMake Error: the build failed" in out
    assert "'make builtin' goes back to the built-in tables" in out
    assert (workdir / "build/tables.choice").read_text() == choice
