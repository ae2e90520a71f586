# Finds GoogleTest's targets GTest::gtest and GTest::gtest_main (and
# GTest::gmock) and sets FOLVA_GTEST_FOUND. A native build uses the
# installed libraries; a cross build (or a machine without them) compiles
# GoogleTest from Debian's source package in /usr/src/googletest, with the
# build's own compiler, never from a download.
set(FOLVA_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built when cross-compiling or when no installed GoogleTest is found")

if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest QUIET)
endif()

if(TARGET GTest::gtest_main)
  set(FOLVA_GTEST_FOUND ON)
elseif(EXISTS "${FOLVA_GTEST_SOURCE_DIR}/CMakeLists.txt")
  set(FOLVA_GTEST_FOUND ON)
  if(CMAKE_CROSSCOMPILING)
    message(NOTICE "GoogleTest compiled from its sources in ${FOLVA_GTEST_SOURCE_DIR} (a cross build)")
  else()
    message(NOTICE "GoogleTest compiled from its sources in ${FOLVA_GTEST_SOURCE_DIR} (none installed)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Only what the tests link gets built.
  add_subdirectory("${FOLVA_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  # The framework's own speed does not matter to the tests; unoptimised,
  # its one large source file compiles in some 8 s instead of 14.
  if(NOT MSVC)
    foreach(library gtest gtest_main gmock gmock_main)
      if(TARGET ${library})
        target_compile_options(${library} PRIVATE -O0)
      endif()
    endforeach()
  endif()
else()
  set(FOLVA_GTEST_FOUND OFF)
endif()

# The tests' list is read from each test program. A cross build reads it when
# CTest runs, through the emulator: building folva.exe then needs no Wine.
if(CMAKE_CROSSCOMPILING)
  set(FOLVA_GTEST_DISCOVERY_MODE PRE_TEST)
else()
  set(FOLVA_GTEST_DISCOVERY_MODE POST_BUILD)
endif()
