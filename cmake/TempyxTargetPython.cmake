# The Python that a cross build's module is for, taken from a root that holds
# the target's Python (TEMPYX_PYTHON_ROOT, a Debian root such as
# tools/aarch64_sysroot.sh builds): its headers, its version and its module
# suffix, all read from its files, none from the Python that runs the build.
#
#  - headers: <root>/usr/include/python3.N.  Debian's pyconfig.h there only
#    includes <MULTIARCH/python3.N/pyconfig.h> from the root's /usr/include,
#    which also holds the root's C library headers, foreign to the cross
#    compiler's own; that one file is copied into the build tree and its
#    directory added instead.
#  - suffix: EXT_SUFFIX of the root's _sysconfigdata (".cpython-313-aarch64-
#    linux-gnu.so"), handed to pybind11 with its cross-compiling mode on, so
#    that it asks no interpreter.
#
# The build's own interpreter (Python_EXECUTABLE: pip's build environment, or
# a venv's python) still finds pybind11 and Eigen, which are the same on every
# target.  Defines Python::Module, Python_INCLUDE_DIRS and Python_VERSION as
# FindPython does.  Without a root, a caller may name the target's headers
# and suffix itself (Python_INCLUDE_DIR and PYTHON_MODULE_EXTENSION, both);
# with neither, the configure stops rather than take the build interpreter's.

# The build's interpreter, for pybind11 and Eigen (not for anything of the
# target's).
if(NOT Python_EXECUTABLE)
  find_program(Python_EXECUTABLE NAMES python3 python REQUIRED)
endif()
set(PYBIND11_USE_CROSSCOMPILING ON)
set(PYTHON_MODULE_DEBUG_POSTFIX "")

set(TEMPYX_PYTHON_ROOT "" CACHE PATH "Cross builds: a root holding the target's Python (usr/include/python3.N)")
if(NOT TEMPYX_PYTHON_ROOT)
  if(Python_INCLUDE_DIR AND DEFINED PYTHON_MODULE_EXTENSION)
    find_package(Python 3.12 REQUIRED COMPONENTS Development.Module)
    if(NOT DEFINED PYTHON_IS_DEBUG)
      set(PYTHON_IS_DEBUG 0)
    endif()
    message(STATUS "tempyx target Python ${Python_VERSION} (${Python_INCLUDE_DIR}): "
                   "module suffix ${PYTHON_MODULE_EXTENSION}")
    return()
  endif()
  message(FATAL_ERROR
    "A cross build of the Python module needs the target's Python: pass "
    "-DTEMPYX_PYTHON_ROOT=<root holding usr/include/python3.N and usr/lib/python3.N> "
    "(tools/aarch64_sysroot.sh builds one for aarch64), or both -DPython_INCLUDE_DIR and "
    "-DPYTHON_MODULE_EXTENSION, or -DTEMPYX_BUILD_PYTHON=OFF.")
endif()

file(GLOB TEMPYX_TARGET_PYTHON_HEADERS "${TEMPYX_PYTHON_ROOT}/usr/include/python3.*/Python.h")
list(LENGTH TEMPYX_TARGET_PYTHON_HEADERS TEMPYX_TARGET_PYTHON_COUNT)
if(NOT TEMPYX_TARGET_PYTHON_COUNT EQUAL 1)
  message(FATAL_ERROR "${TEMPYX_PYTHON_ROOT} should hold the headers of one Python 3 "
                      "(usr/include/python3.N/Python.h); found: ${TEMPYX_TARGET_PYTHON_HEADERS}")
endif()
get_filename_component(TEMPYX_TARGET_PYTHON_INCLUDE "${TEMPYX_TARGET_PYTHON_HEADERS}" DIRECTORY)
get_filename_component(TEMPYX_TARGET_PYTHON_NAME "${TEMPYX_TARGET_PYTHON_INCLUDE}" NAME)

file(GLOB TEMPYX_TARGET_SYSCONFIG
     "${TEMPYX_PYTHON_ROOT}/usr/lib/${TEMPYX_TARGET_PYTHON_NAME}/_sysconfigdata_*.py")
set(TEMPYX_TARGET_EXT_SUFFIX "")
foreach(file IN LISTS TEMPYX_TARGET_SYSCONFIG)
  file(STRINGS "${file}" line REGEX "^ *'EXT_SUFFIX': '[^']+',")
  if(line)
    string(REGEX REPLACE "^ *'EXT_SUFFIX': '([^']+)',.*" "\\1" TEMPYX_TARGET_EXT_SUFFIX "${line}")
    file(STRINGS "${file}" line REGEX "^ *'MULTIARCH': '[^']*',")
    string(REGEX REPLACE "^ *'MULTIARCH': '([^']*)',.*" "\\1" TEMPYX_TARGET_MULTIARCH "${line}")
    file(STRINGS "${file}" line REGEX "^ *'Py_DEBUG': [01],")
    string(REGEX REPLACE "^ *'Py_DEBUG': ([01]),.*" "\\1" TEMPYX_TARGET_PY_DEBUG "${line}")
    break()
  endif()
endforeach()
if(NOT TEMPYX_TARGET_EXT_SUFFIX)
  message(FATAL_ERROR "No EXT_SUFFIX in the _sysconfigdata of "
                      "${TEMPYX_PYTHON_ROOT}/usr/lib/${TEMPYX_TARGET_PYTHON_NAME}")
endif()

# Debian's pyconfig.h, which only picks the multiarch one.
set(TEMPYX_TARGET_PYTHON_INCLUDE_DIRS "${TEMPYX_TARGET_PYTHON_INCLUDE}")
set(multiarch_config
    "${TEMPYX_PYTHON_ROOT}/usr/include/${TEMPYX_TARGET_MULTIARCH}/${TEMPYX_TARGET_PYTHON_NAME}/pyconfig.h")
if(TEMPYX_TARGET_MULTIARCH AND EXISTS "${multiarch_config}")
  set(config_dir "${CMAKE_BINARY_DIR}/tempyx-target-python")
  configure_file("${multiarch_config}"
                 "${config_dir}/${TEMPYX_TARGET_MULTIARCH}/${TEMPYX_TARGET_PYTHON_NAME}/pyconfig.h"
                 COPYONLY)
  list(APPEND TEMPYX_TARGET_PYTHON_INCLUDE_DIRS "${config_dir}")
endif()

# FindPython, for the headers and the version alone (from patchlevel.h).
set(Python_INCLUDE_DIR "${TEMPYX_TARGET_PYTHON_INCLUDE}" CACHE PATH "The target's Python headers" FORCE)
find_package(Python 3.12 REQUIRED COMPONENTS Development.Module)
set(Python_INCLUDE_DIRS ${TEMPYX_TARGET_PYTHON_INCLUDE_DIRS})
set_property(TARGET Python::Module PROPERTY INTERFACE_INCLUDE_DIRECTORIES
                                            ${TEMPYX_TARGET_PYTHON_INCLUDE_DIRS})

# pybind11 in cross-compiling mode takes these (and the debug postfix) as given.
set(PYTHON_IS_DEBUG ${TEMPYX_TARGET_PY_DEBUG})
set(PYTHON_MODULE_EXTENSION "${TEMPYX_TARGET_EXT_SUFFIX}")
message(STATUS "tempyx target Python ${Python_VERSION} (${TEMPYX_PYTHON_ROOT}): "
               "module suffix ${PYTHON_MODULE_EXTENSION}")
