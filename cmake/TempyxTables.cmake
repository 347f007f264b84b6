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
# reason; an expired leap-second file gives a warning.  A relative path is taken
# from the source directory.  The module reads nothing at run time either way.
#
# Sets TEMPYX_TABLE_SOURCES to the two table sources to compile.

set(TEMPYX_EOP_FILE "" CACHE FILEPATH
    "IERS finals file (Bulletin A columns) to build the Earth-orientation table from; empty: the built-in table")
set(TEMPYX_LEAP_SECONDS_FILE "" CACHE FILEPATH
    "IERS Leap_Second.dat (or leap-seconds.list) to build the leap-second table from; empty: the built-in table")

# tempyx_generate_table(OUT_VAR TOOL INPUT OUTPUT ARGS...): runs the generator
# TOOL on INPUT, writing OUTPUT, and sets OUT_VAR to OUTPUT.  Fails the configure
# with the generator's message when the file is refused.
function(tempyx_generate_table out_var tool input output)
  if(NOT Python3_EXECUTABLE AND Python_EXECUTABLE)
    set(Python3_EXECUTABLE "${Python_EXECUTABLE}")
  endif()
  find_package(Python3 3.10 REQUIRED COMPONENTS Interpreter)
  get_filename_component(input "${input}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(tools "${CMAKE_CURRENT_SOURCE_DIR}/tools")
  execute_process(
    COMMAND "${Python3_EXECUTABLE}" "${tools}/${tool}" ${ARGN} "${input}" "${output}"
    RESULT_VARIABLE status
    OUTPUT_VARIABLE summary
    ERROR_VARIABLE messages
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_STRIP_TRAILING_WHITESPACE)
  # The generator's own lines (FILE:LINE: error|warning: REASON) go out unwrapped.
  if(messages)
    message(NOTICE "${messages}")
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tempyx: cannot build a table from ${input} (the reason is above)")
  endif()
  if(messages)
    message(WARNING "tempyx: ${tool} warns about ${input} (see above)")
  endif()
  message(STATUS "tempyx: ${summary}")
  # Configure again when the file or its generator changes.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${input}" "${tools}/${tool}"
                                                                "${tools}/iers_files.py")
  set(${out_var} "${output}" PARENT_SCOPE)
endfunction()

set(TEMPYX_GENERATED_DIR "${CMAKE_CURRENT_BINARY_DIR}/generated/tempyx/data")
if(TEMPYX_EOP_FILE)
  tempyx_generate_table(eop_source gen_eop_table.py "${TEMPYX_EOP_FILE}"
                        "${TEMPYX_GENERATED_DIR}/eop_table.cpp" --whole-file)
else()
  set(eop_source "${CMAKE_CURRENT_SOURCE_DIR}/src/tempyx/data/eop_table.cpp")
endif()
if(TEMPYX_LEAP_SECONDS_FILE)
  tempyx_generate_table(leap_source gen_leap_seconds.py "${TEMPYX_LEAP_SECONDS_FILE}"
                        "${TEMPYX_GENERATED_DIR}/leap_seconds_table.cpp")
else()
  set(leap_source "${CMAKE_CURRENT_SOURCE_DIR}/src/tempyx/data/leap_seconds_table.cpp")
endif()
set(TEMPYX_TABLE_SOURCES "${eop_source}" "${leap_source}")
