#!/bin/bash
# macos_link_check.sh ZIG TARGET OUT PYTHON_INCLUDE PYBIND11_INCLUDE EIGEN_INCLUDE GTEST_SOURCE JOBS
#
# Compiles the core, the bindings and the C++ tests for TARGET (aarch64-macos,
# x86_64-macos) with Zig's clang (ZIG: the zig executable), warnings as
# errors, and links them as Mach-O: the static library, a dynamic library, the
# C++ test binary (with GoogleTest's sources from GTEST_SOURCE compiled the
# same way) and the Python module.  Nothing is run: no macOS is at hand.
#
# The module links as -shared -undefined dynamic_lookup (a dynamic library
# whose Python symbols the interpreter provides when it loads it; Python
# imports a .so of either Mach-O kind): a -bundle link crashed Zig's linker.
# PYTHON_INCLUDE may be the host's headers: the module is compiled, not run.
set -euo pipefail
zig=$1 target=$2 out=$3 python_include=$4 pybind11_include=$5 eigen_include=$6 gtest=$7 jobs=$8
src=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$out"
rm -f "$out"/*.o "$out"/*.a "$out"/*.dylib "$out"/*.so "$out"/tempyx_cpp_tests

common=(-target "$target" -std=c++17 -O2 -Werror -I"$src/src" -isystem "$eigen_include")
core_flags=("${common[@]}" -Wall -Wextra -Wpedantic -ffp-contract=off)
gtest_flags=("${common[@]}" -isystem "$gtest/googletest/include" -I"$gtest/googletest")
test_flags=("${gtest_flags[@]}" -Wall -Wextra -ffp-contract=off -DTEMPYX_TEST_SCALE=1)
module_flags=("${core_flags[@]}" -fvisibility=hidden -isystem "$python_include"
  -isystem "$pybind11_include")

# compile FLAGS-ARRAY-NAME SOURCES...: one object per source, JOBS at a time.
compile() {
  local -n flags=$1
  shift
  printf '%s\n' "$@" | xargs -P "$jobs" -I{} sh -c \
    'o="$1/$(echo "$2" | tr / _).o"; shift 2; "$@" -c "$0" -o "$o"' \
    {} "$out" {} "$zig" c++ "${flags[@]}"
}

core_sources=$(ls "$src"/src/tempyx/{data,frames,platform,time,util}/*.cpp)
binding_sources=$(ls "$src"/src/tempyx/bindings/*.cpp)
test_sources=$(ls "$src"/tests/cpp/test_*.cpp)
# shellcheck disable=SC2086
compile core_flags $core_sources
# shellcheck disable=SC2086
compile module_flags $binding_sources
compile gtest_flags "$gtest/googletest/src/gtest-all.cc" "$gtest/googletest/src/gtest_main.cc"
# shellcheck disable=SC2086
compile test_flags $test_sources

objects_of() { for f in "$@"; do echo "$out/$(echo "$f" | tr / _).o"; done; }
# shellcheck disable=SC2086
core_objects=$(objects_of $core_sources)
# shellcheck disable=SC2086
"$zig" ar rcs "$out/libtempyx.a" $core_objects
# shellcheck disable=SC2086
"$zig" c++ -target "$target" -shared -o "$out/libtempyx.dylib" $core_objects
# shellcheck disable=SC2086
"$zig" c++ -target "$target" -o "$out/tempyx_cpp_tests" $(objects_of $test_sources) \
  "$(objects_of "$gtest/googletest/src/gtest-all.cc")" \
  "$(objects_of "$gtest/googletest/src/gtest_main.cc")" "$out/libtempyx.a"
# shellcheck disable=SC2086
"$zig" c++ -target "$target" -shared -undefined dynamic_lookup -o "$out/tempyx.so" \
  $(objects_of $binding_sources) "$out/libtempyx.a"
# Each a 64-bit Mach-O for the target's CPU: the magic number and CPU type
# (arm64 0x0100000c, x86-64 0x01000007), little-endian.
case $target in
  aarch64-*) header=cffaedfe0c000001 ;;
  x86_64-*) header=cffaedfe07000001 ;;
esac
for f in libtempyx.dylib tempyx_cpp_tests tempyx.so; do
  if [ "$(od -An -tx1 -N8 "$out/$f" | tr -d ' \n')" != "$header" ]; then
    echo "$out/$f: not a 64-bit Mach-O for $target" >&2
    exit 1
  fi
done
echo "$target: libtempyx.a, libtempyx.dylib, tempyx_cpp_tests and the module tempyx.so linked (Mach-O)"
