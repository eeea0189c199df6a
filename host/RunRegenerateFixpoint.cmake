# Whole programs through `zvanalyze regenerate --plain`: every program of the
# sample application SAMPLES (with its include folders) is regenerated, the
# output parses with status good, and regenerating that output gives the same
# text again.
# The files stay in WORK for a look after a failure.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/pass1 ${WORK}/pass2)
file(COPY ${SAMPLES}/ DESTINATION ${WORK})
set(settings --project ${WORK} --set IncludeDirectories=include,VAZ)

function(run)
  execute_process(COMMAND ${COMMAND} ${settings} ${ARGN} OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zvanalyze ${ARGN} exited with ${rc}:\n${stdout}")
  endif()
  set(stdout "${stdout}" PARENT_SCOPE)
endfunction()

file(GLOB programs RELATIVE ${WORK} ${WORK}/*.pli)
if(NOT programs)
  message(FATAL_ERROR "no programs in ${SAMPLES}")
endif()
foreach(name ${programs})
  run(regenerate --plain ${name} pass1/${name})
  run(parse pass1/${name})
  if(NOT stdout MATCHES "status good")
    message(FATAL_ERROR "the regenerated ${name} does not parse cleanly:\n${stdout}")
  endif()
  run(regenerate --plain pass1/${name} pass2/${name})
  file(READ ${WORK}/pass1/${name} first)
  file(READ ${WORK}/pass2/${name} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "regenerating ${name} twice gives two texts: ${WORK}/pass1/${name}, ${WORK}/pass2/${name}")
  endif()
endforeach()
