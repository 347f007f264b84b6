# The Earth-orientation and leap-second tables compiled into tempyx.
#
# By default the built-in tables committed under src/tempyx/data/ are used.
# TEMPYX_EOP_FILE names an IERS finals file in the Bulletin A column layout
# (finals.all, finals2000A.all, finals.data, finals.daily) and
# TEMPYX_LEAP_SECONDS_FILE an IERS Leap_Second.dat (or leap-seconds.list); given
# either, configure generates that table from the file into the build tree
# (tools/gen_eop_table.py --whole-file, tools/gen_leap_seconds.py, run by the
# Python interpreter CMake finds) and the build compiles it in place of the
# built-in one.  A damaged file stops the configure with the file, line and
# reason; an expired leap-second file gives a warning.  A leap-second file must
# start with 1972-01-01 (10 s), and the two tables must agree: UT1-UTC steps
# with TAI-UTC at each leap second and nowhere else within the
# Earth-orientation table's span (a file given alone is checked against the
# other, built-in, table); otherwise configure stops naming both and the day.
# A relative path is taken from the source directory, on every route (the
# cache entries are strings, so that CMake does not resolve them against its
# working directory first); a path holding ';', CMake's list separator, is
# refused as given.  The module reads nothing at run time either way.
#
# Either way configure prints what is compiled in (span, last observed day,
# rows left out, last leap second, the file's expiry: each table
# source's "// Summary:" line), warns when the leap-second file has expired,
# and writes those lines to tempyx_tables.txt in the build directory.
#
# Sets TEMPYX_TABLE_SOURCES to the two table sources to compile.

set(TEMPYX_EOP_FILE "" CACHE STRING
    "IERS finals file (Bulletin A columns) to build the Earth-orientation table from; empty: the built-in table")
set(TEMPYX_LEAP_SECONDS_FILE "" CACHE STRING
    "IERS Leap_Second.dat (or leap-seconds.list) to build the leap-second table from; empty: the built-in table")
foreach(option TEMPYX_EOP_FILE TEMPYX_LEAP_SECONDS_FILE)
  string(FIND "${${option}}" ";" separator)
  if(NOT separator EQUAL -1)
    message(FATAL_ERROR "tempyx: ${option} '${${option}}' holds a ';', which CMake reads as a "
                        "list separator: move or rename the file")
  endif()
endforeach()

# The Python interpreter that runs the generators: the one CMake was given
# (Python_EXECUTABLE, as pip passes it) or found, 3.10 or newer.
macro(tempyx_find_python)
  if(NOT Python3_EXECUTABLE AND Python_EXECUTABLE)
    set(Python3_EXECUTABLE "${Python_EXECUTABLE}")
  endif()
  find_package(Python3 3.10 REQUIRED COMPONENTS Interpreter)
endmacro()

# tempyx_run_tool(FAILURE TOOL ARGS...): runs tools/TOOL with ARGS.  Its own
# lines on standard error (FILE:LINE: error|warning: REASON, or tempyx: error:
# REASON) go out unwrapped; when it fails, the configure stops with FAILURE.
function(tempyx_run_tool failure tool)
  tempyx_find_python()
  set(tools "${CMAKE_CURRENT_SOURCE_DIR}/tools")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${tools}/${tool}" ${ARGN}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE printed  # a generator's summary, which its source's header also holds
    ERROR_VARIABLE messages
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  if(messages)
    message(NOTICE "${messages}")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${failure}")
  endif()
  # Configure again when the tool changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tools}/${tool}"
                                                                "${tools}/iers_files.py")
endfunction()

# tempyx_generate_table(OUT_VAR TOOL INPUT OUTPUT ARGS...): runs the generator
# TOOL on INPUT (an absolute path), writing OUTPUT, and sets OUT_VAR to OUTPUT.
# Fails the configure with the generator's message when the file is refused.
function(tempyx_generate_table out_var tool input output)
  tempyx_run_tool("tempyx: cannot build a table from ${input} (the reason is above)" ${tool}
                  ${ARGN} "${input}" "${output}")
  # Configure again when the file changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

# Each table from its file (named by its absolute path), or the built-in one.
set(TEMPYX_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated/tempyx/data")
if(TEMPYX_EOP_FILE)
  get_filename_component(eop_name "${TEMPYX_EOP_FILE}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  tempyx_generate_table(eop_source gen_eop_table.py "${eop_name}"
                        "${TEMPYX_GENERATED_DIR}/eop_table.cpp" --whole-file)
else()
  set(eop_source "${CMAKE_CURRENT_SOURCE_DIR}/src/tempyx/data/eop_table.cpp")
  set(eop_name "the built-in table")
endif()
if(TEMPYX_LEAP_SECONDS_FILE)
  get_filename_component(leap_name "${TEMPYX_LEAP_SECONDS_FILE}" ABSOLUTE BASE_DIR
                         "${CMAKE_CURRENT_SOURCE_DIR}")
  tempyx_generate_table(leap_source gen_leap_seconds.py "${leap_name}"
                        "${TEMPYX_GENERATED_DIR}/leap_seconds_table.cpp")
else()
  set(leap_source "${CMAKE_CURRENT_SOURCE_DIR}/src/tempyx/data/leap_seconds_table.cpp")
  set(leap_name "the built-in table")
endif()
set(TEMPYX_TABLE_SOURCES "${eop_source}" "${leap_source}")

# A table from a file must agree with the other table, from a file or built in:
# UT1-UTC steps with TAI-UTC at each leap second and nowhere else
# (tools/check_tables.py).  The two built-in tables agree.
if(TEMPYX_EOP_FILE OR TEMPYX_LEAP_SECONDS_FILE)
  tempyx_run_tool("tempyx: the Earth-orientation and leap-second tables disagree (see above)"
                  check_tables.py "${eop_source}" "${eop_name}" "${leap_source}" "${leap_name}")
endif()

# What is compiled in, from the sources' "// Summary:" lines (file(STRINGS)
# escapes a ';' in a line as a list element: unescaped here).
set(tempyx_summary "")
foreach(source IN LISTS TEMPYX_TABLE_SOURCES)
  file(STRINGS "${source}" line REGEX "^// Summary: " LIMIT_COUNT 1)
  string(REGEX REPLACE "^// Summary: " "" line "${line}")
  string(REPLACE "\\;" ";" line "${line}")
  message(STATUS "tempyx: ${line}")
  string(APPEND tempyx_summary "tempyx: ${line}\n")
endforeach()
string(REGEX MATCH "expires on ([0-9]+-[0-9]+-[0-9]+)" expiry "${tempyx_summary}")
string(TIMESTAMP today "%Y-%m-%d" UTC)
if(expiry AND CMAKE_MATCH_1 STRLESS today)
  set(expired "tempyx: warning: the leap-second table expired on ${CMAKE_MATCH_1}: leap seconds announced since may be missing")
  # The line itself unwrapped (as the generator's own lines), for logs to find.
  message(NOTICE "${expired}")
  message(WARNING "tempyx: the leap-second file has expired (see above)")
  string(APPEND tempyx_summary "${expired}\n")
endif()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/tempyx_tables.txt" "${tempyx_summary}")
