# Golden test of `zvanalyze parse --info`: copies SOURCE into a fresh project
# folder WORK, parses it with the SETTINGS (KEY=VALUE pairs joined with "@@")
# and compares standard output (messages, status and the statement summaries)
# with EXPECTED. On a difference the actual output stays in WORK/stdout.txt.
# ZIVO_UPDATE_GOLDEN=1 in the environment rewrites EXPECTED instead.
include(${CMAKE_CURRENT_LIST_DIR}/SampleProject.cmake)
set(args --project ${WORK})
string(REPLACE "@@" ";" settings "${SETTINGS}")
foreach(setting IN LISTS settings)
  list(APPEND args --set ${setting})
endforeach()
execute_process(COMMAND ${COMMAND} ${args} parse --info ${name}
                OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
file(WRITE ${WORK}/stdout.txt "${stdout}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parse --info ${name} exited with ${rc}:\n${stdout}")
endif()
if(DEFINED ENV{ZIVO_UPDATE_GOLDEN})
  file(WRITE ${EXPECTED} "${stdout}")
endif()
file(READ ${EXPECTED} expected)
if(NOT stdout STREQUAL expected)
  message(FATAL_ERROR "standard output differs from ${EXPECTED}; see ${WORK}/stdout.txt")
endif()
