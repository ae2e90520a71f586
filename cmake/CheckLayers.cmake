# Checks that every include of the program's own headers points down the
# layers: app -> view -> convert -> catalogue -> util -> platform. A file
# may include headers of its own folder and of any folder below it; an
# include of a folder above it fails the check, naming the file and the
# line. Within a folder, headers must not include each other in a circle.
# python/ (the Python module) sits beside app/ at the top: it may include
# every folder but app/, and nothing includes it.
#
# cmake -DSOURCE_DIR=... -P CheckLayers.cmake
set(layers platform util catalogue convert view app python)
cmake_policy(SET CMP0007 NEW)
set(failures "")
set(edges "")
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cc")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"[a-z_]+/[a-z_0-9]+\\.h\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/([a-z_0-9]+)\\.h\".*" "\\1" folder "${line}")
      string(REGEX REPLACE "^#include \"([a-z_]+)/([a-z_0-9]+)\\.h\".*" "\\2" header "${line}")
      list(FIND layers ${folder} included_rank)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      if(included_rank EQUAL -1)
        list(APPEND failures "${shown}: ${line}: not a layer of the program")
      elseif(layer STREQUAL "python" AND folder STREQUAL "app")
        list(APPEND failures "${shown}: ${line}: reaches from python/ into app/, which sits beside it")
      elseif(included_rank GREATER rank)
        list(APPEND failures "${shown}: ${line}: reaches up from ${layer}/ to ${folder}/")
      elseif(folder STREQUAL layer AND file MATCHES "\\.h$")
        get_filename_component(self "${file}" NAME_WE)
        list(APPEND edges "${layer}/${self}>${layer}/${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

# A circle among the headers of one folder: repeatedly drop the headers
# that include no other of the folder's headers; what cannot be dropped
# lies on a circle.

while(edges)
  set(sources "")
  set(targets "")
  foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    list(APPEND sources ${from})
    list(APPEND targets ${to})
  endforeach()
  set(kept "")
  foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 1 to)
    list(FIND sources ${to} includes_more)
    if(NOT includes_more EQUAL -1)
      list(APPEND kept "${edge}")
    endif()
  endforeach()
  if(kept STREQUAL edges)
    list(APPEND failures "headers include each other in a circle: ${edges}")
    break()
  endif()
  set(edges "${kept}")
endwhile()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every include points down the layers")
