# x86-64 Linux with clang 14 and LLVM's C++ library (libc++ with libc++abi,
# Debian's libc++-14-dev and libc++abi-14-dev), the C++ library of macOS and
# of many clang toolchains: every C++ object of the build, GoogleTest and the
# Python module included, is compiled and linked against it.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-stdlib=libc++")
endforeach()
