# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads compilers, which
# give std::thread and std::mutex). Programs built for the tests run under Wine, so ctest runs
# them as it runs native ones. Libraries built for Windows are found below CMAKE_PREFIX_PATH and
# the MinGW-w64 folder only, never among the machine's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_target x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_target}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_target}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_target}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_target})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Prefixes given on the command line (the libraries built for Windows) count as inside the root.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})
# pkg-config finds the libraries built for Windows only (CMake adds those of CMAKE_PREFIX_PATH).
set(ENV{PKG_CONFIG_LIBDIR} /usr/${mingw_target}/lib/pkgconfig)

find_program(BRISEL_WINE NAMES wine64 wine)
if(BRISEL_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRISEL_WINE})
endif()
