# The date of the sources, for the manual page's footer and the package's
# changelog, so that the same sources give the same files: the time in
# SOURCE_DATE_EPOCH when it is set (as reproducible builds set it), else
# the time of the last commit of a git checkout, else the time of
# configuring. Sets FOLVA_SOURCE_EPOCH (seconds), FOLVA_SOURCE_DATE
# (2026-12-22) and FOLVA_SOURCE_DATE_RFC2822 (Tue, 22 Dec 2026 06:32:43
# +0000).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(folva_epoch "$ENV{SOURCE_DATE_EPOCH}")
  set(folva_epoch_from_env ON)
else()
  set(folva_epoch_from_env OFF)
  set(folva_epoch "")
  find_package(Git QUIET)
  # Only the project's own history counts, never that of a repository
  # around an unpacked source tarball.
  if(Git_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
      WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
      OUTPUT_VARIABLE folva_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT folva_epoch MATCHES "^[0-9]+$")
    string(TIMESTAMP folva_epoch "%s" UTC)
  endif()
endif()

# string(TIMESTAMP) formats the time in SOURCE_DATE_EPOCH; it is set for
# these two calls only.
set(ENV{SOURCE_DATE_EPOCH} "${folva_epoch}")
string(TIMESTAMP FOLVA_SOURCE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP FOLVA_SOURCE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
if(NOT folva_epoch_from_env)
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
set(FOLVA_SOURCE_EPOCH "${folva_epoch}")
