#!/usr/bin/env bash
# Proves the installed C++ package: installs a built tempyx into a scratch
# prefix, builds examples/cpp against that prefix alone (find_package through
# CMAKE_PREFIX_PATH), runs the example and checks what it prints; then builds
# and runs the programs of tests/cpp/before_main, whose globals use tempyx
# before main, against the same prefix.
#
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR [CONFIG [CXX [GENERATOR [MAKE_PROGRAM]]]]
# Run by ctest as tempyx_install_example; the arguments come from the build.
set -euo pipefail

cmake=$1
build_dir=$2
source_dir=$3
config=${4:-Release}
cxx=${5:-}
generator=${6:-}
make_program=${7:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tempyx_install_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build_dir" --prefix "$prefix" --config "$config" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install"; }

# The layout a native caller relies on.
libdir=$(cd "$prefix" && ls -d lib*/cmake/tempyx | head -n 1 | cut -d/ -f1) ||
  fail "no lib*/cmake/tempyx under the prefix"
for file in include/tempyx/tempyx.hpp include/tempyx/time/datetime.hpp \
  include/tempyx/frames/frame_matrices.hpp include/tempyx/data/eop.hpp \
  include/tempyx/util/numeric.hpp "$libdir/libtempyx.a" \
  "$libdir/cmake/tempyx/tempyxConfig.cmake" "$libdir/cmake/tempyx/tempyxConfigVersion.cmake" \
  "$libdir/cmake/tempyx/tempyxTargets.cmake"; do
  [[ -f $prefix/$file ]] || fail "$file is not installed"
done
[[ ! -e $prefix/include/tempyx/bindings ]] || fail "the Python bindings are installed as headers"
if find "$prefix/include" -name '*.cpp' | grep -q .; then fail "sources installed as headers"; fi

# build_against_prefix SOURCE BINARY: configures and builds the CMake project
# SOURCE in BINARY against the scratch prefix alone.
build_against_prefix() {
  local source=$1 binary=$2
  local configure=("$cmake" -S "$source" -B "$binary"
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE="$config"
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
  [[ -n $cxx ]] && configure+=(-DCMAKE_CXX_COMPILER="$cxx")
  [[ -n $generator ]] && configure+=(-G "$generator")
  [[ -n $make_program ]] && configure+=(-DCMAKE_MAKE_PROGRAM="$make_program")
  "${configure[@]}" >"$binary.configure.log" 2>&1 ||
    { cat "$binary.configure.log"; fail "configuring $source against the installed package"; }

  # The package must come from the scratch prefix, not from the build tree or
  # another installation on this machine.
  local found
  found=$(sed -n 's/^tempyx_DIR:PATH=//p' "$binary/CMakeCache.txt")
  [[ $found == "$prefix"/* ]] || fail "find_package(tempyx) found '$found', not the scratch prefix"

  "$cmake" --build "$binary" --config "$config" >"$binary.build.log" 2>&1 ||
    { cat "$binary.build.log"; fail "building $source"; }
}

build_against_prefix "$source_dir/examples/cpp" "$work/example"

example=$(find "$work/example" -type f -name tempyx_example -perm -u+x | head -n 1)
[[ -n $example ]] || fail "the example executable was not built"
output=$("$example") || fail "the example exited with status $?"
echo "$output"

# Expected lines, as regular expressions matched against whole lines.
expected=(
  'instant +2000-1-1 12:0:0\.0'
  'jd_utc +2451545\.000000000'
  'jd_tt +2451545\.000742870'
  'mjd_utc +51544\.500000000'
  'tai_minus_utc +32\.0 s'
  'ut1_minus_utc +0\.3550395 s'
  'gmst +4\.89498710[0-9] rad'
  'gast +4\.8949251[0-9]{2} rad'
  'itrf_to_j2000'
  ' +\+0\.1815851[0-9]{5} \+0\.9833752[0-9]{5} -0\.0000250[0-9]{5}'
  '2024-1-31 \+ 1 month +2024-2-31 0:0:0\.0 \(jd_utc 2460371\.5\)'
  '\+ 0Y 0M 1D 6h 0m 0s 0ns +2024-2-32 6:0:0\.0'
  'step length +108000\.0 s'
  'from jd 2455362\.7708333335 +2010-6-15 6:30:0\.13411'
  'station J2000 .* km'
)
for pattern in "${expected[@]}"; do
  grep -Eqx -- "$pattern" <<<"$output" || fail "no output line matches /$pattern/"
done
echo "installed package, example build and example output: ok"

# Globals that use tempyx before main, the first of them a whole program of
# one namespace-scope instant: each program must run to a clean exit.
build_against_prefix "$source_dir/tests/cpp/before_main" "$work/before_main"
for program in namespace_scope_instant globals_before_main; do
  binary=$(find "$work/before_main" -type f -name "$program" -perm -u+x | head -n 1)
  [[ -n $binary ]] || fail "$program was not built"
  "$binary" || fail "$program ($config) exited with status $?"
done
echo "globals using tempyx before main ($config): ok"
