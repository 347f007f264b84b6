#!/usr/bin/env bash
# install_test.sh for a Debug build of the library (no optimisation, Eigen's
# assertions on): configures and builds the library alone in Debug in a
# scratch directory, then runs install_test.sh on that build, so that the
# example and the programs whose globals use tempyx before main are built
# and run against a Debug installation too.
#
# Usage: debug_install_test.sh CMAKE SOURCE_DIR [CXX [GENERATOR [MAKE_PROGRAM]]]
# Run by ctest as tempyx_install_debug; the arguments come from the build.
set -euo pipefail

cmake=$1
source_dir=$2
cxx=${3:-}
generator=${4:-}
make_program=${5:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tempyx_debug_install_test.XXXXXX")
trap 'rm -rf "$work"' EXIT

configure=("$cmake" -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug
  -DTEMPYX_BUILD_PYTHON=OFF -DTEMPYX_BUILD_TESTS=OFF -DTEMPYX_INSTALL=ON)
[[ -n $cxx ]] && configure+=(-DCMAKE_CXX_COMPILER="$cxx")
[[ -n $generator ]] && configure+=(-G "$generator")
[[ -n $make_program ]] && configure+=(-DCMAKE_MAKE_PROGRAM="$make_program")
"${configure[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; echo "FAIL: configuring the Debug library" >&2; exit 1; }
"$cmake" --build "$work/build" -j 2 >"$work/build.log" 2>&1 ||
  { cat "$work/build.log"; echo "FAIL: building the Debug library" >&2; exit 1; }

bash "$source_dir/tests/cpp/install_test.sh" "$cmake" "$work/build" "$source_dir" Debug "$cxx" \
  "$generator" "$make_program"
