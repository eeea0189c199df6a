# The helpers of the host's script tests.

# run(NAME EXPECTED_RC ARGS...): zvanalyze (COMMAND) on the project WORK; its
# output in ${NAME} and its error output in ${NAME}_err, both written to
# WORK/NAME.txt; fails unless it exits with EXPECTED_RC.
function(run name rc)
  execute_process(COMMAND ${COMMAND} --project ${WORK} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  file(WRITE ${WORK}/${name}.txt "${out}${err}")
  if(NOT code EQUAL ${rc})
    message(FATAL_ERROR "${name}: exit ${code}, expected ${rc}:\n${out}${err}")
  endif()
  set(${name} "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# expect(MESSAGE CONDITION...): fails with MESSAGE unless the condition holds.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

# expect_golden(TEXT GOLDEN SAVED WHAT): TEXT is written to SAVED; fails
# unless it equals the file GOLDEN.
function(expect_golden text golden saved what)
  file(WRITE ${saved} "${text}")
  file(READ ${golden} expected)
  if(NOT text STREQUAL expected)
    message(FATAL_ERROR "${what} differs from ${golden}; see ${saved}")
  endif()
endfunction()
