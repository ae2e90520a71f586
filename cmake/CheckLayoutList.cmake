# Checks the layout list of docs/development.md (its section "Layout")
# against the source tree: every header under the layer folders, their
# subfolders included, is named there, and every header or source file
# named there exists.
#
# The list has one item a folder, "- `app/`: ...". A file's name in an item
# is written in backquotes, from the item's folder (`command_line.h`,
# `modes/batch.h`) or from the top of the tree (`util/failure.h`); an item
# of no folder (`tools/`, `tests/` ...) may name files from the top.
#
# cmake -DSOURCE_DIR=... -P CheckLayoutList.cmake
set(layers platform util catalogue convert view run app python)
set(document "${SOURCE_DIR}/docs/development.md")
cmake_policy(SET CMP0007 NEW)

file(STRINGS "${document}" lines)
set(in_layout FALSE)
set(folder "")
set(in_item FALSE)
set(named "")
set(failures "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ")
    if(line STREQUAL "## Layout")
      set(in_layout TRUE)
    elseif(in_layout)
      break()
    endif()
    continue()
  endif()
  if(NOT in_layout)
    continue()
  endif()
  # An item runs from its "- " to the next item or the first line that is
  # not indented; names outside the items (the text around the list) are
  # not read.
  if(line MATCHES "^- `([a-z_]+)/`")
    set(folder "${CMAKE_MATCH_1}")
    set(in_item TRUE)
  elseif(line MATCHES "^- ")
    set(folder "")
    set(in_item TRUE)
  elseif(NOT line MATCHES "^  ")
    set(in_item FALSE)
  endif()
  if(NOT in_item)
    continue()
  endif()
  string(REGEX MATCHALL "`[a-z_0-9/]+\\.(h|cc)`" names "${line}")
  foreach(name IN LISTS names)
    string(REGEX REPLACE "^`(.*)`$" "\\1" name "${name}")
    if(NOT folder STREQUAL "" AND EXISTS "${SOURCE_DIR}/${folder}/${name}")
      list(APPEND named "${folder}/${name}")
    elseif(EXISTS "${SOURCE_DIR}/${name}")
      list(APPEND named "${name}")
    elseif(folder STREQUAL "")
      list(APPEND failures "${name}: named in the layout list, but no such file")
    else()
      list(APPEND failures "${name}: named under ${folder}/ in the layout list, but no such file")
    endif()
  endforeach()
endforeach()
if(NOT in_layout)
  message(FATAL_ERROR "${document} has no section \"## Layout\"")
endif()

foreach(layer IN LISTS layers)
  file(GLOB_RECURSE headers RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${layer}/*.h")
  foreach(header IN LISTS headers)
    list(FIND named "${header}" found)
    if(found EQUAL -1)
      list(APPEND failures "${header}: not named in the layout list")
    endif()
  endforeach()
endforeach()

if(NOT failures STREQUAL "")
  list(REMOVE_DUPLICATES failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "docs/development.md's layout list and the tree differ:\n  ${failures}")
endif()
