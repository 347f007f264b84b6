# Finds pybind11 of the 2.13 series, the one the bindings are written for (its
# rendered signatures are part of tempyx's surface), and defines its targets.
#
# The pybind11 of the Python that runs the build comes first: under pip that is
# the build environment's, pinned by pyproject.toml, even where the target
# environment (whose site-packages scikit-build-core puts on CMAKE_PREFIX_PATH)
# or the system holds another series.  Without pybind11 in that Python, or
# when the caller sets pybind11_DIR, CMake's usual search decides.  A pybind11
# outside the series stops the configure, naming the requirement, the version
# found and where it was found.

set(TEMPYX_PYBIND11_SERIES 2.13)

if(NOT pybind11_DIR)
  execute_process(
    COMMAND "${Python_EXECUTABLE}" -c "import pybind11; print(pybind11.get_cmake_dir())"
    OUTPUT_VARIABLE TEMPYX_PYTHON_PYBIND11_DIR
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE TEMPYX_PYTHON_PYBIND11_STATUS
    ERROR_QUIET)
  if(TEMPYX_PYTHON_PYBIND11_STATUS EQUAL 0 AND EXISTS "${TEMPYX_PYTHON_PYBIND11_DIR}/pybind11Config.cmake")
    set(pybind11_DIR "${TEMPYX_PYTHON_PYBIND11_DIR}" CACHE PATH
        "The directory holding pybind11Config.cmake (from ${Python_EXECUTABLE})")
  endif()
endif()

find_package(pybind11 CONFIG)
if(NOT pybind11_FOUND)
  message(FATAL_ERROR
    "tempyx needs pybind11 >=${TEMPYX_PYBIND11_SERIES},<2.14 and found none: "
    "`pip install 'pybind11>=${TEMPYX_PYBIND11_SERIES},<2.14'` into the environment of "
    "${Python_EXECUTABLE}, or pass -Dpybind11_DIR=<directory holding pybind11Config.cmake>.")
endif()
if(pybind11_VERSION VERSION_LESS ${TEMPYX_PYBIND11_SERIES} OR pybind11_VERSION VERSION_GREATER_EQUAL 2.14)
  message(FATAL_ERROR
    "tempyx needs pybind11 >=${TEMPYX_PYBIND11_SERIES},<2.14 and found pybind11 ${pybind11_VERSION} "
    "in ${pybind11_DIR}.  Install pybind11 ${TEMPYX_PYBIND11_SERIES} into the environment of "
    "${Python_EXECUTABLE} (pip does this for `pip install .` with build isolation), or pass "
    "-Dpybind11_DIR=<directory holding a ${TEMPYX_PYBIND11_SERIES} pybind11Config.cmake>.")
endif()
message(STATUS "pybind11 ${pybind11_VERSION}: ${pybind11_DIR}")
