# Strict warnings for the project's own targets (never for GoogleTest or
# other third-party code). They are errors through the target property
# COMPILE_WARNING_AS_ERROR, so that a packager whose newer compiler warns
# where this one does not can build as is: configure with
# -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF, or run cmake with
# --compile-no-warning-as-error.
function(folva_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wconversion -Wsign-conversion)
  endif()
  if(NOT DEFINED CMAKE_COMPILE_WARNING_AS_ERROR OR CMAKE_COMPILE_WARNING_AS_ERROR)
    set_property(TARGET ${target} PROPERTY COMPILE_WARNING_AS_ERROR ON)
  endif()
endfunction()
