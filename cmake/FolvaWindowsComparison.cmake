# With FOLVA_WINDOWS_EXE naming a cross-built folva.exe, a native build also
# gets folva_windows_comparison_tests: the Windows executable runs under Wine
# beside this build's folva on the same cases, and standard output, exit
# status and files must be the same bytes.
set(FOLVA_WINDOWS_EXE "" CACHE FILEPATH
    "A cross-built folva.exe to compare, under Wine, with this build's folva")

if(FOLVA_WINDOWS_EXE AND NOT WIN32)
  if(NOT EXISTS "${FOLVA_WINDOWS_EXE}")
    message(FATAL_ERROR "FOLVA_WINDOWS_EXE: no file '${FOLVA_WINDOWS_EXE}'")
  endif()
  find_program(FOLVA_WINE NAMES wine wine64 PATHS /usr/lib/wine REQUIRED)
  # The harness runs a program by its path alone, so Wine and the executable
  # go into a script. Wine's own notices go to standard error, which the
  # comparison leaves out.
  set(runner "${CMAKE_CURRENT_BINARY_DIR}/folva_exe_under_wine.sh")
  file(CONFIGURE OUTPUT "${runner}" @ONLY CONTENT [[#!/bin/sh
WINEDEBUG="${WINEDEBUG:--all}" exec "@FOLVA_WINE@" "@FOLVA_WINDOWS_EXE@" "$@"
]])
  file(CHMOD "${runner}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  folva_add_test(folva_windows_comparison_tests LABELS e2e SOURCES windows_comparison_test.cc
                 windows_names_test.cc)
  target_compile_definitions(folva_windows_comparison_tests PRIVATE
    FOLVA_WINDOWS_RUNNER="${runner}")
endif()
