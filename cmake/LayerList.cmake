# The program's layers, each a folder of the repository and a library,
# from the bottom up: a file may include the headers of its own layer and
# of the layers before it in the list, never of one after it. A layer's
# subfolders belong to it (app/modes/ is in app). python/ (the Python
# module) sits beside app/, the top: it may include every layer but app/,
# and no layer includes it. A layer whose folder does not exist yet is
# simply empty.
#
# Read by CheckLayers.cmake (the include check) and Layers.cmake (each
# library's include path), so that both follow the one list.
set(folva_layers platform util catalogue convert view run app)
set(folva_side_layers python)

# folva_layers_seen(LAYER OUT): the layers that LAYER may include, itself
# among them, from the bottom up.
function(folva_layers_seen layer out)
  list(FIND folva_layers ${layer} rank)
  if(rank EQUAL -1)
    if(NOT layer IN_LIST folva_side_layers)
      message(FATAL_ERROR "${layer} is not a layer of the program (cmake/LayerList.cmake)")
    endif()
    list(LENGTH folva_layers count)
    math(EXPR top "${count} - 1")
    list(SUBLIST folva_layers 0 ${top} seen)
  else()
    math(EXPR length "${rank} + 1")
    list(SUBLIST folva_layers 0 ${length} seen)
  endif()
  list(APPEND seen ${layer})
  list(REMOVE_DUPLICATES seen)
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# folva_layer_rank(LAYER OUT): the layer's height in the list; a layer
# beside the top has the top's.
function(folva_layer_rank layer out)
  list(FIND folva_layers ${layer} rank)
  if(rank EQUAL -1 AND layer IN_LIST folva_side_layers)
    list(LENGTH folva_layers count)
    math(EXPR rank "${count} - 1")
  endif()
  set(${out} ${rank} PARENT_SCOPE)
endfunction()
