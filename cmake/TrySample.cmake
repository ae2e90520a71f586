# `cmake --build build --target try` converts an entry of the bundled sample
# interactively, in a fresh scratch copy so that the sample stays clean.
set(FOLVA_TRY_DIR "${CMAKE_BINARY_DIR}/try")
add_custom_target(try
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${FOLVA_TRY_DIR}"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${PROJECT_SOURCE_DIR}/sample" "${FOLVA_TRY_DIR}"
  COMMAND ${CMAKE_COMMAND} -E echo "Running folva in ${FOLVA_TRY_DIR}"
  COMMAND ${CMAKE_COMMAND} -E chdir "${FOLVA_TRY_DIR}" ${CMAKE_CROSSCOMPILING_EMULATOR}
          $<TARGET_FILE:folva>
  WORKING_DIRECTORY "${CMAKE_BINARY_DIR}"
  DEPENDS folva
  USES_TERMINAL
  VERBATIM)
