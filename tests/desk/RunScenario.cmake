# Runs one scenario in a fresh work folder and compares the transcript with
# NAME.expected beside it. A scenario whose `kill` line ended the driver goes
# on in a new driver process on the same work folder (--resume), as a user
# starts the workbench again; the transcripts of the processes follow each
# other.
get_filename_component(dir ${SCENARIO} DIRECTORY)
get_filename_component(name ${SCENARIO} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(resume)
set(transcript)
foreach(process RANGE 9)
  execute_process(COMMAND ${DRIVE} --work ${WORK} --samples ${SAMPLES} ${resume} ${SCENARIO}
                          --screenshot ${WORK}/${name}.png
                  OUTPUT_VARIABLE part ERROR_VARIABLE errors RESULT_VARIABLE code)
  string(APPEND transcript "${part}")
  if(code EQUAL 0 OR NOT EXISTS ${WORK}/killed-at)
    break()
  endif()
  set(resume --resume)
endforeach()
file(WRITE ${WORK}/${name}.actual "${transcript}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "zvdesk-drive ended with ${code}:\n${errors}\n${transcript}")
endif()
file(READ ${dir}/${name}.expected expected)
if(NOT transcript STREQUAL expected)
  execute_process(COMMAND diff -u ${dir}/${name}.expected ${WORK}/${name}.actual OUTPUT_VARIABLE diff)
  message(FATAL_ERROR "The transcript of ${name} differs from ${name}.expected:\n${diff}")
endif()
