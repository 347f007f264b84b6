"""CMake finds Eigen and pybind11 in the building Python's environment first, and says what to do
without them.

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


def configure(build: Path, *options: str, python: bool = False) -> subprocess.CompletedProcess:
    return subprocess.run(
        [cmake(), "-S", str(ROOT), "-B", str(build), f"-DTEMPYX_BUILD_PYTHON={'ON' if python else 'OFF'}",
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


def fake_pybind11(prefix: Path, version: str) -> Path:
    """A site-packages-like prefix holding a pybind11 CMake package of the given version."""
    config = prefix / "pybind11" / "share" / "cmake" / "pybind11"
    config.mkdir(parents=True)
    (config / "pybind11Config.cmake").write_text("# defines no targets\n")
    (config / "pybind11ConfigVersion.cmake").write_text(
        f'set(PACKAGE_VERSION "{version}")\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n'
    )
    return prefix


def test_pybind11_of_the_building_python_wins_over_the_prefix_path(tmp_path):
    """As under pip with build isolation: the target venv's pybind11 3 is on CMAKE_PREFIX_PATH."""
    pybind11 = pytest.importorskip("pybind11")
    other = fake_pybind11(tmp_path / "target-site-packages", "3.1.0")
    result = configure(tmp_path / "build", f"-DPython_EXECUTABLE={sys.executable}",
                       f"-DCMAKE_PREFIX_PATH={other}", python=True)  # fmt: skip
    assert result.returncode == 0, result.stdout + result.stderr
    assert cached(tmp_path / "build", "pybind11_DIR") == pybind11.get_cmake_dir()
    assert f"pybind11 {pybind11.__version__}: " in result.stdout


def test_only_another_pybind11_series_stops_the_configure(tmp_path, bare_python):
    """The building Python has no pybind11; the only one CMake can find is of the 3 series."""
    eigen = [Path(p, "cmeel.prefix/share/eigen3/cmake") for p in sys.path]
    eigen = [d for d in eigen if (d / "Eigen3Config.cmake").is_file()]
    if not eigen:
        pytest.skip("cmeel-eigen is not installed")
    other = fake_pybind11(tmp_path / "site-packages", "3.1.0")
    result = configure(tmp_path / "build", f"-DPython_EXECUTABLE={bare_python}",
                       f"-DEigen3_DIR={eigen[0]}", f"-DCMAKE_PREFIX_PATH={other}",
                       python=True)  # fmt: skip
    assert result.returncode != 0
    message = " ".join(result.stderr.split())
    assert "tempyx needs pybind11 >=2.13,<2.14 and found pybind11 3.1.0" in message, message
    assert str(other / "pybind11" / "share" / "cmake" / "pybind11") in message
