# Installation and packages. A native build installs the program in bin/ and
# its manual page in share/man/man1/ (honouring CMAKE_INSTALL_PREFIX and
# DESTDIR) and packages them as a .deb; a Windows build packages folva.exe
# and the README as a .zip. The version comes from project() alone. The
# source package (cpack --config CPackSourceConfig.cmake) holds the
# project's tracked files only.
#
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)        # or -G ZIP in a Windows build
#   (cd build && cpack --config CPackSourceConfig.cmake)

include(GNUInstallDirs)
include(SourceDate)

set(FOLVA_PACKAGE_MAINTAINER "folva maintainers <maintainers@folva.invalid>" CACHE STRING
    "Maintainer named in the packages, the manual page and the changelog, as 'Name <address>'")
# --help names the same address for bug reports.
target_compile_definitions(folva_app PRIVATE FOLVA_BUG_ADDRESS="${FOLVA_PACKAGE_MAINTAINER}")

# Directories that the installation creates get the usual permissions
# whatever the umask of the person installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # A Windows user unpacks the zip anywhere and runs folva.exe from there.
  install(TARGETS folva RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS folva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped program (cmake --install --strip, and every package) also
  # loses the compilers' identification strings, as Debian's own do.
  if(CMAKE_OBJCOPY)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:folva>\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endif()

  set(FOLVA_MAN_PAGE "${PROJECT_BINARY_DIR}/man/folva.1")
  configure_file("${PROJECT_SOURCE_DIR}/man/folva.1.in" "${FOLVA_MAN_PAGE}" @ONLY)

  # The licence as Debian's machine-readable copyright file (the text
  # indented by one space, an empty line as " ."), and the changelog in
  # Debian's format, both in share/doc/folva/.
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" license_lines)
  list(FILTER license_lines EXCLUDE REGEX "^(MIT License|Copyright .*)$")
  set(FOLVA_LICENSE_TEXT "")
  set(FOLVA_COPYRIGHT "")
  file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" copyright_line REGEX "^Copyright ")
  string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" FOLVA_COPYRIGHT "${copyright_line}")
  foreach(line IN LISTS license_lines)
    if(line STREQUAL "")
      if(NOT FOLVA_LICENSE_TEXT STREQUAL "")
        string(APPEND FOLVA_LICENSE_TEXT " .\n")
      endif()
    else()
      string(APPEND FOLVA_LICENSE_TEXT " ${line}\n")
    endif()
  endforeach()
  string(REGEX REPLACE "\n$" "" FOLVA_LICENSE_TEXT "${FOLVA_LICENSE_TEXT}")
  set(FOLVA_COPYRIGHT_FILE "${PROJECT_BINARY_DIR}/doc/copyright")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian-copyright.in" "${FOLVA_COPYRIGHT_FILE}" @ONLY)
  set(FOLVA_CHANGELOG "${PROJECT_BINARY_DIR}/doc/changelog")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/debian-changelog.in" "${FOLVA_CHANGELOG}" @ONLY)

  # Manual pages and changelogs are installed compressed; -n leaves the name
  # and time out of the gzip header, so the same file gives the same bytes.
  find_program(FOLVA_GZIP gzip)
  set(compressed "")
  foreach(file IN ITEMS "${FOLVA_MAN_PAGE}" "${FOLVA_CHANGELOG}")
    if(FOLVA_GZIP)
      get_filename_component(dir "${file}" DIRECTORY)
      get_filename_component(name "${file}" NAME)
      add_custom_command(OUTPUT "${file}.gz"
        COMMAND "${FOLVA_GZIP}" -9nkf "${name}"
        WORKING_DIRECTORY "${dir}"
        DEPENDS "${file}"
        COMMENT "Compressing ${name}"
        VERBATIM)
      list(APPEND compressed "${file}.gz")
    else()
      list(APPEND compressed "${file}")
    endif()
  endforeach()
  add_custom_target(folva_compressed_docs ALL DEPENDS ${compressed})
  list(GET compressed 0 installed_man_page)
  list(GET compressed 1 installed_changelog)
  install(FILES "${installed_man_page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES "${FOLVA_COPYRIGHT_FILE}" "${installed_changelog}" DESTINATION ${CMAKE_INSTALL_DOCDIR})

  if(BUILD_TESTING)
    # groff and mandoc must format the page without a single warning, and
    # the page must document every message the program's sources can print.
    find_program(FOLVA_GROFF groff)
    find_program(FOLVA_MANDOC mandoc)
    if(FOLVA_GROFF)
      add_test(NAME folva_man_page
        COMMAND ${CMAKE_COMMAND} -DGROFF=${FOLVA_GROFF} -DMANDOC=${FOLVA_MANDOC}
                -DMAN_PAGE=${FOLVA_MAN_PAGE} -DVERSION=${PROJECT_VERSION}
                "-DSOURCE_DIRS=${PROJECT_SOURCE_DIR}/app;${PROJECT_SOURCE_DIR}/app/modes;${PROJECT_SOURCE_DIR}/run;${PROJECT_SOURCE_DIR}/view;${PROJECT_SOURCE_DIR}/convert;${PROJECT_SOURCE_DIR}/catalogue;${PROJECT_SOURCE_DIR}/util;${PROJECT_SOURCE_DIR}/platform"
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckManPage.cmake)
    else()
      add_test(NAME folva_man_page
        COMMAND ${CMAKE_COMMAND} -E echo "groff is not installed: the manual page is not checked")
      set_tests_properties(folva_man_page PROPERTIES SKIP_REGULAR_EXPRESSION "groff is not installed")
    endif()
    set_tests_properties(folva_man_page PROPERTIES LABELS man)
  endif()
endif()

set(CPACK_PACKAGE_NAME folva)
set(CPACK_PACKAGE_VENDOR "folva maintainers")
set(CPACK_PACKAGE_CONTACT "${FOLVA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of at most 72 characters, as Debian's package descriptions have them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "folva lists the catalogue file INDEX of a directory of measurement\n"
  "scans, asks for the number of one entry, and writes that entry's scan\n"
  "to a two-column text table (abscissa and intensity) that plotting and\n"
  "peak-fitting programs read.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  # folva.exe and README.md at the top of the archive.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
endif()

# The project packages itself, so the package is Debian "native": its
# version is the project's, without a Debian release, and its changelog is
# share/doc/folva/changelog.gz.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FOLVA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --nexus loads HDF5's library when it runs (view/CMakeLists.txt), where
# dpkg-shlibdeps cannot see it: the package depends on the Debian package
# that holds the library the program was built with, at its version or
# later.
if(FOLVA_HAVE_HDF5 AND NOT WIN32)
  find_program(FOLVA_DPKG_QUERY dpkg-query)
  if(FOLVA_DPKG_QUERY)
    execute_process(COMMAND "${FOLVA_DPKG_QUERY}" -S "${FOLVA_HDF5_LIBRARY_FILE}"
                    OUTPUT_VARIABLE hdf5_owner RESULT_VARIABLE hdf5_found ERROR_QUIET)
    if(hdf5_found EQUAL 0 AND hdf5_owner MATCHES "^([^:,]+)(:[^:]+)?: ")
      set(hdf5_package "${CMAKE_MATCH_1}")
      execute_process(COMMAND "${FOLVA_DPKG_QUERY}" -W "-f=\${Version}" "${hdf5_package}"
                      OUTPUT_VARIABLE hdf5_version OUTPUT_STRIP_TRAILING_WHITESPACE)
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "${hdf5_package} (>= ${hdf5_version})")
    endif()
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
    message(NOTICE "${FOLVA_HDF5_LIBRARY_FILE} is in no Debian package: "
                   "the .deb does not name what --nexus loads")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The source package: the tree without git's data, build trees and editor
# files, and without any file that git does not track when configuring
# (listed by git, directories as one entry each).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "folva-${PROJECT_VERSION}")
function(folva_regex_escape out text)
  string(REGEX REPLACE "([][.*+?^$(){}|\\])" "\\\\\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
folva_regex_escape(source_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES "^${source_pattern}/\\.git(/|$)" "^${source_pattern}/build[^/]*(/|$)"
    "^${source_pattern}/out(/|$)" "\\.swp$" "~$")
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_in_source)
if(binary_in_source AND NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  folva_regex_escape(binary_pattern "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_pattern}(/|$)")
endif()
find_package(Git QUIET)
if(Git_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT_EXECUTABLE}" -c core.quotePath=false ls-files --others --directory
    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}" OUTPUT_VARIABLE untracked ERROR_QUIET)
  string(REPLACE ";" "\\;" untracked "${untracked}")
  string(REPLACE "\n" ";" untracked "${untracked}")
  foreach(path IN LISTS untracked)
    if(NOT path STREQUAL "")
      string(REGEX REPLACE "/$" "" path "${path}")
      folva_regex_escape(path "${path}")
      list(APPEND CPACK_SOURCE_IGNORE_FILES "^${source_pattern}/${path}(/|$)")
    endif()
  endforeach()
endif()
# Packages made by cpack date their files at the sources' date too (unless
# SOURCE_DATE_EPOCH says otherwise), so the same sources give the same
# package, byte for byte.
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/FolvaCPackOptions.cmake")
file(WRITE "${CPACK_PROJECT_CONFIG_FILE}"
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${FOLVA_SOURCE_EPOCH})\n"
  "endif()\n")

# CPack writes the patterns into CPackSourceConfig.cmake as they are, where
# they are read again as CMake strings: each backslash is doubled for that.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")

# The Python module's own package (FOLVA_PYTHON=ON).
if(FOLVA_PYTHON AND NOT WIN32)
  include(PythonPackaging)
endif()

include(CPack)
