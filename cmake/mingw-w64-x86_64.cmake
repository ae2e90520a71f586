# Cross-compiles folva.exe for 64-bit Windows with Debian's MinGW-w64 and
# runs the built executables (the tests, CTest's test discovery) under Wine.
#
#   cmake -S . -B build-win --toolchain cmake/mingw-w64-x86_64.cmake
#
# The "-posix" compilers use POSIX threads, which GoogleTest needs; the
# default "-win32" flavour lacks std::mutex and cannot build it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FOLVA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FOLVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOLVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${FOLVA_MINGW_PREFIX}-windres)

# The C and C++ runtimes and the thread library linked in, so that the
# executables need no DLL beyond Windows' own.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Headers, libraries and CMake packages come from the MinGW tree only, never
# from the host; programs (compilers, generators) come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${FOLVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian installs the loader as "wine" (package wine) and, without the
# 32-bit half, as "wine64" (package wine64, outside PATH).
find_program(FOLVA_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(FOLVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FOLVA_WINE})
endif()
