# Each layer's library compiles with an include path that holds its own
# layer and the layers below it (LayerList.cmake), and nothing else, so
# that an include of a layer above is a compile error rather than a fault
# only the folva_layers test sees. The repository's root, which holds
# every layer, is on no library's include path.
#
# folva_layer_includes(TARGET LAYER): TARGET's sources are in the folder
# LAYER. The build directory gets a folder layers/LAYER/ of links to the
# source folders LAYER may include, by their own names
# (layers/convert/util -> util/), so "util/text.h" is found through it and
# "view/page.h" is not. The folder is PUBLIC: a library above, or a test
# or tool linking TARGET, gets this view too, a part of its own.
include(LayerList)

function(folva_layer_includes target layer)
  folva_layers_seen(${layer} seen)
  set(view "${PROJECT_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${view}")
  set(linked TRUE)
  foreach(name IN LISTS folva_layers folva_side_layers)
    set(link "${view}/${name}")
    set(folder "${PROJECT_SOURCE_DIR}/${name}")
    if(name IN_LIST seen AND IS_DIRECTORY "${folder}")
      set(current "")
      if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" current)
      endif()
      if(NOT current STREQUAL folder)
        file(CREATE_LINK "${folder}" "${link}" SYMBOLIC RESULT failure)
        if(failure)
          set(linked FALSE)
        endif()
      endif()
    elseif(IS_SYMLINK "${link}")
      # A layer that is gone, or that moved above this one.
      file(REMOVE "${link}")
    endif()
  endforeach()
  if(linked)
    target_include_directories(${target} PUBLIC "${view}")
  else()
    # A file system without symbolic links: the whole tree, as before; the
    # folva_layers test still catches an include of a layer above.
    message(NOTICE "${view}: no symbolic links here, so ${target} sees every layer")
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  endif()
endfunction()
