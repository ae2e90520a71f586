# The Python module's Debian package, python3-folva, beside the program's
# folva (FOLVA_PYTHON=ON): cpack -G DEB then makes one package of each
# component, the program's rules being the component Unspecified. Included
# by Packaging.cmake just before CPack, once everything else is set.
install(FILES "${FOLVA_COPYRIGHT_FILE}" "${installed_changelog}"
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-folva COMPONENT python)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified python)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME folva)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-folva)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PACKAGE_SOURCE folva)
# The module is built for one Python version, and calls numpy through its
# binary interface, whose number Debian's numpy names as dh_numpy3 reads it.
set(folva_numpy_abi "")
if(EXISTS /usr/share/numpy3/versions)
  file(STRINGS /usr/share/numpy3/versions abi_line REGEX "^abi [0-9]+$")
  string(REGEX REPLACE "^abi " ", python3-numpy-abi" folva_numpy_abi "${abi_line}")
endif()
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\1" folva_major "${FOLVA_PYTHON_VERSION}")
string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" folva_minor "${FOLVA_PYTHON_VERSION}")
math(EXPR folva_next_minor "${folva_minor} + 1")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${FOLVA_PYTHON_VERSION}~), python3 (<< ${folva_major}.${folva_next_minor}), python3-numpy${folva_numpy_abi}")
# The frames and datasets need pandas and xarray, imported when asked for.
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-xarray")
# Each package's description: its own summary line, then the lines after
# it. CPack would put the one project summary first in both, so at packaging
# time the summary is the default one, which CPack leaves out.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION
    "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
string(CONCAT CPACK_DEBIAN_PYTHON_DESCRIPTION
  "Python module reading measurement scans into numpy arrays\n"
  "The module folva reads the catalogue file INDEX of a directory of\n"
  "measurement scans and hands each entry's scan to Python as numpy\n"
  "arrays (exact abscissas, intensities, samples and their counting\n"
  "errors) or as pandas frames and xarray datasets of whole catalogues,\n"
  "in memory, with the checks and messages of the folva program. It\n"
  "walks trees of catalogues as the program does, and its catalogues and\n"
  "entries pickle, for process pools and Dask.")
file(APPEND "${CPACK_PROJECT_CONFIG_FILE}"
  "set(CPACK_PACKAGE_DESCRIPTION_SUMMARY \"\${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}\")\n")
