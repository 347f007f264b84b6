# x86-64 Linux with clang, natively: the fast paths (multiversioning, libmvec,
# vector extension) as clang compiles them.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
