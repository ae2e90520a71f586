# cmake -DGROFF=... [-DMANDOC=...] -DMAN_PAGE=... -DVERSION=... -DSOURCE_DIRS=dir;dir
#       -P CheckManPage.cmake
#
# Checks the manual page: groff and mandoc (when MANDOC names it) format it
# without a single warning, its footer shows the project's version and a
# date, and its DIAGNOSTICS name every message that the program's sources
# print, each on a line of its own.

execute_process(COMMAND "${GROFF}" -ww -z -man "${MAN_PAGE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output STREQUAL "")
  message(FATAL_ERROR "groff -ww -z -man ${MAN_PAGE} is not quiet (status ${status}):\n${output}")
endif()

# mandoc's checker is stricter than groff's: it also reports a missing
# date, misplaced macros and unknown sections.
if(MANDOC)
  execute_process(COMMAND "${MANDOC}" -Tlint -W warning "${MAN_PAGE}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status EQUAL 0 OR NOT output STREQUAL "")
    message(FATAL_ERROR "mandoc -Tlint -W warning ${MAN_PAGE} is not quiet (status ${status}):\n${output}")
  endif()
else()
  message(NOTICE "mandoc is not installed: only groff checks the manual page")
endif()

# The page as plain text, without highlighting or hyphenation.
execute_process(COMMAND "${GROFF}" -man -Tascii -P-cbu -rLL=200n -rHY=0 "${MAN_PAGE}"
  RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT errors STREQUAL "")
  message(FATAL_ERROR "groff could not render ${MAN_PAGE} (status ${status}):\n${errors}")
endif()
string(REGEX REPLACE "\n[ ]+" "\n" page "\n${page}")

if(NOT page MATCHES "\nfolva ${VERSION} +[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] +FOLVA\\(1\\)\n")
  message(FATAL_ERROR "${MAN_PAGE}'s footer does not show the version ${VERSION} and a date")
endif()

# Every printf-style literal that reports a failure. Each conversion ("%s",
# "%u", "%llu", "%i") stands for one word of the page: a placeholder such as
# NAME or N, or the name INDEX.
set(messages "")
foreach(dir IN LISTS SOURCE_DIRS)
  file(GLOB sources "${dir}/*.cc")
  foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(REGEX MATCHALL "(Error: |exit routine error )[^\"\\\\]*" found "${text}")
    list(APPEND messages ${found})
  endforeach()
endforeach()
if(messages STREQUAL "")
  message(FATAL_ERROR "no messages found in ${SOURCE_DIRS}")
endif()

set(missing "")
foreach(message IN LISTS messages)
  string(STRIP "${message}" message)
  # A final "%s" is the line end, which differs by mode, or a last word.
  string(REGEX REPLACE "%s$" "" message "${message}")
  string(REGEX REPLACE "([][.*+?^$(){}|\\])" "\\\\\\1" pattern "${message}")
  string(REGEX REPLACE "%[-+ #0-9.]*[hlzjt]*[a-zA-Z]" "[A-Za-z0-9.]+" pattern "${pattern}")
  if(NOT page MATCHES "\n${pattern}\n" AND NOT page MATCHES "\n${pattern}[A-Za-z0-9.]+\n")
    list(APPEND missing "${message}")
  endif()
endforeach()
if(NOT missing STREQUAL "")
  list(REMOVE_DUPLICATES missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "${MAN_PAGE} does not document these messages:\n  ${missing}")
endif()
