# Strict warnings for the project's own targets (never for GoogleTest or
# other third-party code).
function(folva_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wconversion
                                             -Wsign-conversion)
  endif()
endfunction()
