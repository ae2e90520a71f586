# Installation and packages. A native build installs the program in bin/ and
# its manual page in share/man/man1/ (honouring CMAKE_INSTALL_PREFIX and
# DESTDIR) and packages them as a .deb; a Windows build packages folva.exe
# and the README as a .zip. The version comes from project() alone.
#
#   cmake --install build --prefix /usr/local
#   (cd build && cpack -G DEB)        # or -G ZIP in a Windows build

include(GNUInstallDirs)

# Directories that the installation creates get the usual permissions
# whatever the umask of the person installing.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # A Windows user unpacks the zip anywhere and runs folva.exe from there.
  install(TARGETS folva RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
else()
  install(TARGETS folva RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  set(FOLVA_MAN_PAGE "${PROJECT_BINARY_DIR}/man/folva.1")
  configure_file("${PROJECT_SOURCE_DIR}/man/folva.1.in" "${FOLVA_MAN_PAGE}" @ONLY)

  # Manual pages are installed compressed; -n leaves the name and time out
  # of the gzip header, so the same page gives the same bytes.
  find_program(FOLVA_GZIP gzip)
  if(FOLVA_GZIP)
    add_custom_command(OUTPUT "${FOLVA_MAN_PAGE}.gz"
      COMMAND "${FOLVA_GZIP}" -9nkf folva.1
      WORKING_DIRECTORY "${PROJECT_BINARY_DIR}/man"
      DEPENDS "${FOLVA_MAN_PAGE}"
      COMMENT "Compressing the manual page"
      VERBATIM)
    add_custom_target(folva_man_page ALL DEPENDS "${FOLVA_MAN_PAGE}.gz")
    set(installed_man_page "${FOLVA_MAN_PAGE}.gz")
  else()
    set(installed_man_page "${FOLVA_MAN_PAGE}")
  endif()
  install(FILES "${installed_man_page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  if(BUILD_TESTING)
    # groff must format the page without a single warning, and the page must
    # document every message the program's sources can print.
    find_program(FOLVA_GROFF groff)
    if(FOLVA_GROFF)
      add_test(NAME folva_man_page
        COMMAND ${CMAKE_COMMAND} -DGROFF=${FOLVA_GROFF} -DMAN_PAGE=${FOLVA_MAN_PAGE}
                -DVERSION=${PROJECT_VERSION}
                "-DSOURCE_DIRS=${PROJECT_SOURCE_DIR}/catalogue;${PROJECT_SOURCE_DIR}/driver;${PROJECT_SOURCE_DIR}/platform"
                -P ${PROJECT_SOURCE_DIR}/cmake/CheckManPage.cmake)
    else()
      add_test(NAME folva_man_page
        COMMAND ${CMAKE_COMMAND} -E echo "groff is not installed: the manual page is not checked")
      set_tests_properties(folva_man_page PROPERTIES SKIP_REGULAR_EXPRESSION "groff is not installed")
    endif()
  endif()
endif()

set(FOLVA_PACKAGE_MAINTAINER "folva maintainers <maintainers@folva.invalid>" CACHE STRING
    "Maintainer named in the packages, as 'Name <address>'")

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

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FOLVA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
