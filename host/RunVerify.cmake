# Golden test of `zvanalyze verify` and `query`: copies the sample application
# (SAMPLES: its sources, include/ and VAZ/) into a fresh project folder WORK,
# verifies every source into a new workspace with one job and with three, and
# verifies again into the first; each query must print EXPECTED. On a
# difference the actual outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB sources RELATIVE ${SAMPLES} ${SAMPLES}/*.pli)
list(SORT sources)
foreach(source ${sources})
  file(COPY_FILE ${SAMPLES}/${source} ${WORK}/${source})
endforeach()
file(COPY ${SAMPLES}/include ${SAMPLES}/VAZ DESTINATION ${WORK})
set(options --project ${WORK} --set IncludeDirectories=include,VAZ)

# verify(JOBS WORKSPACE): fails unless every source verifies cleanly.
function(verify jobs workspace)
  execute_process(COMMAND ${COMMAND} ${options} verify --jobs ${jobs} --workspace ${WORK}/${workspace} ${sources}
                  OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
  file(WRITE ${WORK}/${workspace}.verify.txt "${stdout}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "verify --jobs ${jobs} exited with ${rc}:\n${stdout}")
  endif()
  list(LENGTH sources count)
  if(NOT stdout MATCHES "verified ${count} sources: ${count} good, 0 relaxed, 0 bad; [0-9]+ lines; [0-9.]+ seconds\n$")
    message(FATAL_ERROR "verify --jobs ${jobs} printed no summary of ${count} good sources:\n${stdout}")
  endif()
endfunction()

# query(WORKSPACE OUT): the query output must equal EXPECTED.
function(query workspace out)
  execute_process(COMMAND ${COMMAND} query --workspace ${WORK}/${workspace}
                  OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
  file(WRITE ${WORK}/${out} "${stdout}")
  file(READ ${EXPECTED} expected)
  if(NOT rc EQUAL 0 OR NOT stdout STREQUAL expected)
    message(FATAL_ERROR "query of ${workspace} (exit ${rc}) differs from ${EXPECTED}; see ${WORK}/${out}")
  endif()
endfunction()

verify(1 one.db)
query(one.db one.query.txt)
verify(3 three.db)
query(three.db three.query.txt)
verify(2 one.db)
query(one.db again.query.txt)
