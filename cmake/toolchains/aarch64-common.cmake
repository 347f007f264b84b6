# What the aarch64 toolchains share: libraries from the cross root
# /usr/aarch64-linux-gnu, header-only packages (Eigen) from anywhere, and
# qemu-user as the emulator that ctest runs the tests under.
set(TEMPYX_AARCH64_ROOT /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${TEMPYX_AARCH64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${TEMPYX_AARCH64_ROOT})
