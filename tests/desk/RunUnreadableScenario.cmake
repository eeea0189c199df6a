# The driver refuses a scenario that is no regular file at once, naming it and
# why: a FIFO used to block it for ever (a writer never came), a folder was
# read as an empty scenario. Each run is bounded so that a driver that waits
# fails the test instead of hanging it.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/folder.scn)
execute_process(COMMAND mkfifo ${WORK}/fifo.scn RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make a FIFO in ${WORK}")
endif()
foreach(scenario fifo.scn folder.scn)
  execute_process(COMMAND ${DRIVE} --work ${WORK} ${WORK}/${scenario} TIMEOUT 30
                  OUTPUT_VARIABLE out ERROR_VARIABLE errors RESULT_VARIABLE code)
  if(NOT code EQUAL 2)
    message(FATAL_ERROR "${scenario}: the driver ended with '${code}', not 2:\n${errors}")
  endif()
  string(FIND "${errors}" "${WORK}/${scenario} was not read: it is not a regular file" said)
  if(said EQUAL -1)
    message(FATAL_ERROR "${scenario}: the reason is not given:\n${errors}")
  endif()
endforeach()
