# Golden test of `zvanalyze verify` and `query`: copies an application
# (SAMPLES: its sources and their folders) into a fresh project folder WORK,
# verifies the sources into a new workspace with one job and with three, and
# verifies again into the first; each query must print EXPECTED. On a
# difference the actual outputs stay in WORK.
#   SOURCES   the sources as named on the command line, joined with "@@"
#             (default: every *.pli at the top, sorted)
#   SETTINGS  settings (KEY=VALUE) joined with "@@" (default: the sample's
#             include directories)
#   XREF      a folder of golden cross-reference texts, SOURCE.xref for every
#             source: xref of each workspace must print it
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLES}/ DESTINATION ${WORK})
if(SOURCES)
  string(REPLACE "@@" ";" sources "${SOURCES}")
else()
  file(GLOB sources RELATIVE ${SAMPLES} ${SAMPLES}/*.pli)
  list(SORT sources)
endif()
if(NOT SETTINGS)
  set(SETTINGS IncludeDirectories=include,VAZ)
endif()
string(REPLACE "@@" ";" settings "${SETTINGS}")
set(options --project ${WORK})
foreach(setting ${settings})
  list(APPEND options --set ${setting})
endforeach()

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

# xref(WORKSPACE): each source's cross-reference text must equal its golden
# file, so one job and three give the same bytes.
function(xref workspace)
  if(NOT XREF)
    return()
  endif()
  foreach(source ${sources})
    execute_process(COMMAND ${COMMAND} --project ${WORK} xref --workspace ${WORK}/${workspace} ${source}
                    OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc)
    get_filename_component(name ${source} NAME)
    file(WRITE ${WORK}/${workspace}.${name}.xref "${stdout}")
    file(READ ${XREF}/${name}.xref expected)
    if(NOT rc EQUAL 0 OR NOT stdout STREQUAL expected)
      message(FATAL_ERROR "xref of ${source} in ${workspace} (exit ${rc}) differs from ${XREF}/${name}.xref; "
                          "see ${WORK}/${workspace}.${name}.xref\n${stderr}")
    endif()
  endforeach()
endfunction()

verify(1 one.db)
query(one.db one.query.txt)
xref(one.db)
verify(3 three.db)
query(three.db three.query.txt)
xref(three.db)
verify(2 one.db)
query(one.db again.query.txt)
xref(one.db)
