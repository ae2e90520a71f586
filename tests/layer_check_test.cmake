# Runs cmake/CheckLayers.cmake on small generated source trees: a clean
# one, which must pass, and for each way an include can break the layers
# the clean tree with one or two files added, which must fail with the
# message naming that fault.
#
# cmake -DCHECK=.../CheckLayers.cmake -DWORK_DIR=... -P layer_check_test.cmake
cmake_minimum_required(VERSION 3.25)

# Every allowed form: angled and quoted, spaces and tabs around '#', a
# header beside the file, ".." within the layer, subfolders, every
# extension, system headers, python/ reaching run/ (whose folder is
# missing here), a diamond and a chain that are no circle.
set(clean_tree
  platform/platform.h [=[#include <cstdio>]=]
  util/text.h [=[#include "platform/platform.h"]=]
  catalogue/catalogue.h [=[#include <util/text.h>]=]
  convert/line_format.hpp "  #  include \"catalogue/catalogue.h\"\n#\tinclude <vector>"
  convert/line_format.inl [=[#include "convert/line_format.hpp"]=]
  convert/line_format.cpp "#include \"line_format.hpp\"\n#include \"line_format.inl\"\n#include <sys/stat.h>"
  view/page.h [=[#include "convert/line_format.hpp"]=]
  view/plots/svg.hh [=[#include "view/page.h"]=]
  view/plots/svg.cxx "#include \"svg.hh\"\n#include \"../page.h\""
  app/batch.h [=[#include "view/plots/svg.hh"]=]
  app/places.h [=[#include "app/batch.h"]=]
  app/modes/list_mode.h "#include \"app/batch.h\"\n#include \"app/places.h\""
  app/modes/list_mode.cc "#include \"list_mode.h\"\n#include \"../places.h\"\n#include <app/modes/list_mode.h>"
  app/main.cc "#include \"run/batch_run.h\"\n#include \"app/modes/list_mode.h\""
  python/module.cc "#include \"run/batch_run.h\"\n#include <pybind11/pybind11.h>\n#include \"python/arrays.h\""
  python/arrays.h [=[#include "view/page.h"]=])

# Each case: its name, the message it must fail with (a regular
# expression), then its files and their contents.
set(cases
  "angled|convert/x.cc: #include <view/page.h>: reaches up from convert/ to view/|convert/x.cc|#include <view/page.h>"
  "dot-dot up|convert/x.cc: #include \"../app/batch.h\": climbs out of convert/|convert/x.cc|#include \"../app/batch.h\""
  "dot-dot down|convert/x.cc: #include \"../util/text.h\": climbs out of convert/|convert/x.cc|#include \"../util/text.h\""
  "dot-dot from a subfolder|view/plots/x.cc: #include \"../../app/batch.h\": climbs out of view/|view/plots/x.cc|#include \"../../app/batch.h\""
  "spaces|util/x.h: #  include \"view/page.h\": reaches up from util/ to view/|util/x.h|  #  include \"view/page.h\""
  "tabs|util/x.h: #\t include <app/batch.h>: reaches up from util/ to app/|util/x.h|\t#\t include <app/batch.h>"
  "file in a subfolder|view/plots/x.cc: #include \"app/batch.h\": reaches up from view/ to app/|view/plots/x.cc|#include \"app/batch.h\""
  "header in a subfolder|convert/x.cc: #include \"app/modes/list_mode.h\": reaches up from convert/ to app/|convert/x.cc|#include \"app/modes/list_mode.h\""
  "layer without a folder|view/x.cc: #include \"run/batch_run.h\": reaches up from view/ to run/|view/x.cc|#include \"run/batch_run.h\""
  "python into app|python/x.cc: #include \"app/batch.h\": reaches from python/ into app/, which sits beside it|python/x.cc|#include \"app/batch.h\""
  "app into python|app/x.cc: #include \"python/arrays.h\": reaches from app/ into python/, which sits beside it|app/x.cc|#include \"python/arrays.h\""
  "no layer, quoted|convert/x.cc: #include \"tests/harness.h\": not a layer of the program|convert/x.cc|#include \"tests/harness.h\"|tests/harness.h|"
  "no layer, angled|convert/x.cc: #include <tools/scan_writer.h>: not a layer of the program|convert/x.cc|#include <tools/scan_writer.h>|tools/scan_writer.h|"
  "unknown folder|convert/x.cc: #include \"extra/thing.h\": not a layer of the program|convert/x.cc|#include \"extra/thing.h\""
  "computed include|convert/x.cc: #include FOLVA_HEADER: an include the check cannot read|convert/x.cc|#include FOLVA_HEADER"
  "circle|headers include each other in a circle: util/a.h includes util/b.h, util/b.h includes util/a.h|util/a.h|#include \"util/b.h\"|util/b.h|#include \"a.h\""
  "circle through a subfolder|circle: app/batch.h includes app/modes/list_mode.h, app/modes/list_mode.h includes app/batch.h|app/batch.h|#include \"view/plots/svg.hh\"\n#include <app/modes/list_mode.h>"
  "header including itself|circle: catalogue/catalogue.h includes catalogue/catalogue.h|catalogue/catalogue.h|#include \"catalogue.h\"")
foreach(extension hpp cpp cxx hh inl ipp c++ H)
  list(APPEND cases
    "extension .${extension}|convert/x.${extension}: #include \"view/page.h\": reaches up from convert/ to view/|convert/x.${extension}|#include \"view/page.h\"")
endforeach()

# write_tree(DIR NAME CONTENT...): the files, each line ending in a newline.
function(write_tree dir)
  while(ARGN)
    list(POP_FRONT ARGN name content)
    file(WRITE "${dir}/${name}" "${content}\n")
  endwhile()
endfunction()

function(run_check dir out_result out_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${dir} -P "${CHECK}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(failed "")

write_tree("${WORK_DIR}/clean" ${clean_tree})
run_check("${WORK_DIR}/clean" result output)
if(NOT result EQUAL 0)
  list(APPEND failed "the clean tree fails the check:\n${output}")
endif()

set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(POP_FRONT fields name expected)
  math(EXPR number "${number} + 1")
  set(dir "${WORK_DIR}/case${number}")
  write_tree("${dir}" ${clean_tree})
  write_tree("${dir}" ${fields})
  run_check("${dir}" result output)
  # The message's lines are joined by spaces when CMake wraps them.
  string(REGEX REPLACE "[ \t\n]+" " " flat "${output}")
  string(REGEX REPLACE "[ \t\n]+" " " expected_flat "${expected}")
  string(REGEX REPLACE "([][+.*?()^$\\\\])" "\\\\\\1" pattern "${expected_flat}")
  if(result EQUAL 0)
    list(APPEND failed "${name}: the check passed")
  elseif(NOT flat MATCHES "${pattern}")
    list(APPEND failed "${name}: the check failed without '${expected}':\n${output}")
  endif()
endforeach()

if(failed)
  list(JOIN failed "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "the layer check passes the clean tree and fails all ${number} faults")
