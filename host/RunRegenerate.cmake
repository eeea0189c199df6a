# Golden test of `zvanalyze regenerate --plain`: copies SOURCE into a fresh
# project folder WORK, regenerates it into OUT and compares the written text
# with EXPECTED and the component list with EXPECTED_CMP. On a difference the
# actual files stay in WORK. WRITER=CONFIGURED runs the configured writer.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${SOURCE} NAME)
file(COPY_FILE ${SOURCE} ${WORK}/${name})
set(writer --plain)
if(WRITER STREQUAL "CONFIGURED")
  set(writer)
endif()
execute_process(COMMAND ${COMMAND} --project ${WORK} regenerate ${writer} ${name} ${OUT}
                OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "regenerate ${name} exited with ${rc}:\n${stdout}")
endif()
foreach(pair "${OUT};${EXPECTED}" "bre.cmp;${EXPECTED_CMP}")
  list(GET pair 0 written)
  list(GET pair 1 golden)
  file(READ ${WORK}/${written} actual)
  file(READ ${golden} expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${WORK}/${written} differs from ${golden}")
  endif()
endforeach()
