# Checks that every include of the program's own headers points down the
# layers listed in LayerList.cmake. A file may include headers of its own
# layer and of any layer below it; an include of a layer above it, of one
# beside it, or of a folder that is no layer (tests/, tools/) fails the
# check, naming the file and the line. So does an include that climbs out
# of the including file's layer with "..", whichever layer it lands in:
# headers of another layer are named from the repository's root.
#
# Every file under a layer's folder counts, in subfolders too, whatever
# its C++ extension; every include counts, quoted or angled, with spaces
# or tabs around the '#'. An angled include is the program's own when its
# first folder is one of the repository's top-level folders (<app/x.h>),
# and a system header otherwise (<sys/stat.h>). A quoted include is looked
# up beside the including file first, as the compiler does.
#
# Within a layer, subfolders included, headers must not include each other
# in a circle: a circle through app/ and app/modes/ is as much a circle as
# one within app/, and include guards would hide either until a
# declaration goes missing.
#
# cmake -DSOURCE_DIR=... -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/LayerList.cmake")

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR (${SOURCE_DIR}) is not a directory")
endif()
cmake_path(SET root NORMALIZE "${SOURCE_DIR}")

# The repository's top-level folders: an angled include starting with one
# of them is one of the program's headers.
file(GLOB children LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*")
set(project_folders ${folva_layers} ${folva_side_layers})
foreach(child IN LISTS children)
  if(IS_DIRECTORY "${root}/${child}" AND NOT child MATCHES "^\\.")
    list(APPEND project_folders ${child})
  endif()
endforeach()

set(cxx_file "\\.(h|hh|hpp|hxx|h\\+\\+|H|inl|ipp|tpp|tcc|c|cc|cpp|cxx|c\\+\\+|C)$")
set(include_line "^[ \t]*#[ \t]*include(_next)?")
set(include_form "^[ \t]*#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]*)[>\"]")

set(failures "")
set(edges "")
foreach(layer IN LISTS folva_layers folva_side_layers)
  folva_layers_seen(${layer} seen)
  folva_layer_rank(${layer} rank)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${layer}/*")
  list(FILTER files INCLUDE REGEX "${cxx_file}")
  list(SORT files)
  foreach(file IN LISTS files)
    cmake_path(GET file PARENT_PATH folder)
    file(STRINGS "${root}/${file}" includes REGEX "${include_line}")
    foreach(line IN LISTS includes)
      string(STRIP "${line}" shown)
      if(NOT line MATCHES "${include_form}")
        list(APPEND failures "${file}: ${shown}: an include the check cannot read")
        continue()
      endif()
      set(quoted ${CMAKE_MATCH_2})
      set(path "${CMAKE_MATCH_3}")
      if(quoted STREQUAL "<")
        set(quoted FALSE)
      else()
        set(quoted TRUE)
      endif()

      # Where the compiler finds the header, relative to the root.
      if("/${path}/" MATCHES "/\\.\\.?/")
        cmake_path(SET header NORMALIZE "${folder}/${path}")
        if(NOT header MATCHES "^${layer}/")
          list(APPEND failures "${file}: ${shown}: climbs out of ${layer}/ (name the header from the repository's root)")
          continue()
        endif()
      elseif(quoted AND EXISTS "${root}/${folder}/${path}")
        set(header "${folder}/${path}")
      else()
        set(header "${path}")
      endif()
      if(NOT header MATCHES "/")
        continue()  # A system header, or none of the program's.
      endif()
      string(REGEX REPLACE "/.*" "" included "${header}")
      if(NOT included IN_LIST project_folders)
        if(quoted)
          list(APPEND failures "${file}: ${shown}: not a layer of the program")
        endif()
        continue()
      endif()

      if(included STREQUAL layer)
        list(APPEND edges "${file}>${header}")
      elseif(included IN_LIST seen)
        # A layer below.
      else()
        folva_layer_rank(${included} included_rank)
        if(included_rank EQUAL -1)
          list(APPEND failures "${file}: ${shown}: not a layer of the program")
        elseif(included_rank GREATER rank)
          list(APPEND failures "${file}: ${shown}: reaches up from ${layer}/ to ${included}/")
        else()
          list(APPEND failures "${file}: ${shown}: reaches from ${layer}/ into ${included}/, which sits beside it")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

# A circle among the headers of one layer: repeatedly drop the includes of
# a header that includes none of its layer's, and those by a file that none
# includes; what cannot be dropped lies on a circle, or between two.

while(edges)
  set(sources "")
  set(targets "")
  foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    list(APPEND sources "${from}")
    list(APPEND targets "${to}")
  endforeach()
  set(kept "")
  foreach(edge IN LISTS edges)
    string(REPLACE ">" ";" pair "${edge}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    if(to IN_LIST sources AND from IN_LIST targets)
      list(APPEND kept "${edge}")
    endif()
  endforeach()
  if(kept STREQUAL edges)
    string(REPLACE ">" " includes " text "${edges}")
    list(JOIN text ", " text)
    list(APPEND failures "headers include each other in a circle: ${text}")
    break()
  endif()
  set(edges "${kept}")
endwhile()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "every include points down the layers")
