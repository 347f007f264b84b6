# Finds Eigen 3.4 (header-only) for tempyx and defines the target Eigen3::Eigen.
#
# Searched in this order:
#  1. where the caller points: Eigen3_DIR or CMAKE_PREFIX_PATH;
#  2. the PyPI package cmeel-eigen in the environment of the Python interpreter
#     `Python_EXECUTABLE`: pip's isolated build environment under `pip install .`
#     (cmeel-eigen is a build requirement in pyproject.toml), or a virtual
#     environment for a native build (pass -DPython_EXECUTABLE=<venv>/bin/python,
#     or configure inside the activated venv);
#  3. the system's Eigen (Debian libeigen3-dev, Homebrew eigen, ...).
# Stops with a message naming both routes when neither has Eigen 3.4.

if(NOT Python_EXECUTABLE)
  find_package(Python COMPONENTS Interpreter QUIET)
endif()

set(TEMPYX_PYTHON_EIGEN_DIR "")
if(Python_EXECUTABLE)
  # cmeel packages install under <site-packages>/cmeel.prefix, a prefix of its own.
  execute_process(
    COMMAND
      "${Python_EXECUTABLE}" -c
      "import pathlib, sys
for entry in sys.path:
    d = pathlib.Path(entry or '.', 'cmeel.prefix', 'share', 'eigen3', 'cmake')
    if (d / 'Eigen3Config.cmake').is_file():
        print(d.resolve().as_posix())
        break"
    OUTPUT_VARIABLE TEMPYX_PYTHON_EIGEN_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
endif()

find_package(Eigen3 3.4 QUIET NO_MODULE HINTS ${TEMPYX_PYTHON_EIGEN_DIR})

if(NOT Eigen3_FOUND)
  message(FATAL_ERROR
    "tempyx needs Eigen 3.4 and found none.  Either route works:\n"
    "  - from PyPI: `pip install cmeel-eigen` into the Python environment that runs the "
    "build (`pip install .` does this itself) and, for a native build, configure with "
    "-DPython_EXECUTABLE=<that environment's python> (now: '${Python_EXECUTABLE}');\n"
    "  - from the system: install Eigen 3.4 (Debian/Ubuntu: apt-get install libeigen3-dev), "
    "or pass -DEigen3_DIR=<directory holding Eigen3Config.cmake>.")
endif()
message(STATUS "Eigen ${Eigen3_VERSION}: ${Eigen3_DIR}")
