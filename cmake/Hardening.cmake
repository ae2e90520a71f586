# The hardening Debian builds its packages with (dpkg-buildflags): checked
# variants of the C library's string and memory functions, stack
# protectors, a read-only relocation table bound at start-up, and a
# position-independent executable. Fortified functions need optimisation,
# so _FORTIFY_SOURCE is set for the optimised configurations only. The
# sanitizer and fuzz presets turn this off: the sanitizers replace those
# same functions with checks of their own.
option(FOLVA_HARDENING "Compile and link with Debian's hardening flags (not on Windows)" ON)

if(FOLVA_HARDENING AND NOT WIN32 AND NOT MSVC)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_definitions("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>")
  add_compile_options(-fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
