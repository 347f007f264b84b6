# Windows x86-64 with MinGW-w64 GCC (Debian's g++-mingw-w64-x86-64-posix);
# programs are linked statically (libgcc, libstdc++, winpthread), so that
# Wine needs no DLL beside them, and tests run under Wine (wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
# The Wine prefix, one per build directory, lives in the user's cache, outside
# the source tree: its drive z: is a link to /, which a walk of the tree (the
# sdist's, say) would follow into the whole file system.
include(${CMAKE_CURRENT_LIST_DIR}/user-cache.cmake)
string(MD5 TEMPYX_WINE_KEY "${CMAKE_BINARY_DIR}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh
                                  ${TEMPYX_WINE_CACHE}/tempyx/wine-${TEMPYX_WINE_KEY})
