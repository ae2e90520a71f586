# The static program (-DFOLVA_STATIC=ON) is one file that needs nothing
# loaded beside it, and runs: it converts an entry of the bundled sample
# to its 2000-line table, converts every entry, and draws the page.
#
# cmake -DFOLVA=PROGRAM -DSAMPLE=DIR -DWORK_DIR=DIR -P static_program_test.cmake
foreach(variable FOLVA SAMPLE WORK_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "static_program_test: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ldd "${FOLVA}" OUTPUT_VARIABLE ldd_out ERROR_VARIABLE ldd_err)
if(NOT "${ldd_out}${ldd_err}" MATCHES "not a dynamic executable")
  message(FATAL_ERROR "static_program_test: ldd lists libraries of ${FOLVA}:\n${ldd_out}${ldd_err}")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(COPY "${SAMPLE}/" DESTINATION "${WORK_DIR}")
file(WRITE "${WORK_DIR}/answer" "3\n")
execute_process(COMMAND "${FOLVA}" WORKING_DIRECTORY "${WORK_DIR}" INPUT_FILE "${WORK_DIR}/answer"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "Finished")
  message(FATAL_ERROR "static_program_test: converting entry 3 failed (${status}):\n${out}${err}")
endif()
file(STRINGS "${WORK_DIR}/SI640.txt" lines)
list(LENGTH lines count)
list(GET lines 0 first)
if(NOT count EQUAL 2000 OR NOT first MATCHES "^ *[0-9]+\\.[0-9][0-9]\t *[0-9]+")
  message(FATAL_ERROR "static_program_test: SI640.txt has ${count} lines, the first '${first}'")
endif()

execute_process(COMMAND "${FOLVA}" --all WORKING_DIRECTORY "${WORK_DIR}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT out MATCHES "6 converted, 1 failed")
  message(FATAL_ERROR "static_program_test: --all said:\n${out}${err}")
endif()
execute_process(COMMAND "${FOLVA}" --html WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "7 entries, 6 plotted" OR NOT EXISTS "${WORK_DIR}/INDEX.html")
  message(FATAL_ERROR "static_program_test: --html failed (${status}):\n${out}${err}")
endif()
