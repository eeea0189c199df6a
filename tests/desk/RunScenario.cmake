# Runs one scenario in a fresh work folder and compares the transcript with
# NAME.expected beside it.
get_filename_component(dir ${SCENARIO} DIRECTORY)
get_filename_component(name ${SCENARIO} NAME_WE)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${DRIVE} --work ${WORK} --samples ${SAMPLES} ${SCENARIO}
                        --screenshot ${WORK}/${name}.png
                OUTPUT_VARIABLE transcript ERROR_VARIABLE errors RESULT_VARIABLE code)
file(WRITE ${WORK}/${name}.actual "${transcript}")
if(NOT code EQUAL 0)
  message(FATAL_ERROR "zvdesk-drive ended with ${code}:\n${errors}\n${transcript}")
endif()
file(READ ${dir}/${name}.expected expected)
if(NOT transcript STREQUAL expected)
  execute_process(COMMAND diff -u ${dir}/${name}.expected ${WORK}/${name}.actual OUTPUT_VARIABLE diff)
  message(FATAL_ERROR "The transcript of ${name} differs from ${name}.expected:\n${diff}")
endif()
