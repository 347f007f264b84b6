"""CMake finds Eigen from PyPI (cmeel-eigen) before the system's, and says what to do without it.

Each case configures the native library alone in a scratch directory, with the
system prefixes /usr and /usr/local hidden where the case says so, as a user
without a system Eigen would have them.
"""

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
HIDE_SYSTEM = "-DCMAKE_IGNORE_PREFIX_PATH=/usr;/usr/local"


def cmake() -> str:
    found = shutil.which(
        "cmake", path=f"{Path(sys.executable).parent}{os.pathsep}{os.environ['PATH']}"
    )
    if found is None:
        pytest.skip("no cmake")
    return found


@pytest.fixture(scope="module")
def bare_python(tmp_path_factory) -> str:
    """A Python 3 with nothing installed (no cmeel-eigen)."""
    venv = tmp_path_factory.mktemp("bare") / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--without-pip", str(venv)], check=True)
    return str(venv / "bin" / "python")


def configure(build: Path, *options: str) -> subprocess.CompletedProcess:
    return subprocess.run(
        [cmake(), "-S", str(ROOT), "-B", str(build), "-DTEMPYX_BUILD_PYTHON=OFF",
         "-DTEMPYX_BUILD_TESTS=OFF", "-DTEMPYX_INSTALL=OFF", *options],
        capture_output=True, text=True, timeout=300, check=False,
        env={k: v for k, v in os.environ.items() if k != "LD_PRELOAD"},  # sanitizer runs
    )  # fmt: skip


def cached(build: Path, name: str) -> str:
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith(f"{name}:"):
            return line.split("=", 1)[1]
    raise AssertionError(f"{name} is not in the cache")


@pytest.mark.parametrize("hide_system", [True, False], ids=["system hidden", "system visible"])
def test_cmeel_eigen_of_the_given_python_comes_first(tmp_path, hide_system):
    configs = [Path(p, "cmeel.prefix/share/eigen3/cmake/Eigen3Config.cmake") for p in sys.path]
    if not any(c.is_file() for c in configs):
        pytest.skip("cmeel-eigen is not installed")
    options = [f"-DPython_EXECUTABLE={sys.executable}"] + ([HIDE_SYSTEM] if hide_system else [])
    result = configure(tmp_path, *options)
    assert result.returncode == 0, result.stdout + result.stderr
    eigen_dir = cached(tmp_path, "Eigen3_DIR")
    assert "/cmeel.prefix/share/eigen3/cmake" in eigen_dir
    assert Path(eigen_dir).resolve().is_relative_to(Path(sys.prefix).resolve())


def test_without_any_eigen_the_message_names_both_routes(tmp_path, bare_python):
    result = configure(tmp_path, f"-DPython_EXECUTABLE={bare_python}", HIDE_SYSTEM)
    assert result.returncode != 0
    message = " ".join(result.stderr.split())  # CMake wraps long lines
    assert "tempyx needs Eigen 3.4 and found none" in message
    for route in ("pip install cmeel-eigen", "-DPython_EXECUTABLE=", bare_python,
                  "apt-get install libeigen3-dev", "-DEigen3_DIR="):  # fmt: skip
        assert route in message, route
