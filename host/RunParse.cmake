# Golden test of `zvanalyze parse --dump`: copies SOURCE into a fresh project
# folder WORK, parses it, and compares standard output with EXPECTED_STDOUT and
# the tree dump NAME.afterpsr.xml with EXPECTED_DUMP. On a difference the actual
# files stay in WORK.
include(${CMAKE_CURRENT_LIST_DIR}/SampleProject.cmake)
# INCLUDE_DIR: a folder of include members, copied to WORK/include and searched
# before the default one.
set(includeOptions "")
if(INCLUDE_DIR)
  file(COPY ${INCLUDE_DIR}/ DESTINATION ${WORK}/include)
  set(includeOptions --set IncludeDirectories=include,VAZ)
endif()
execute_process(COMMAND ${COMMAND} --project ${WORK} ${includeOptions} parse --dump ${name}
                OUTPUT_VARIABLE stdout RESULT_VARIABLE rc)
file(WRITE ${WORK}/stdout.txt "${stdout}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "parse ${name} exited with ${rc}:\n${stdout}")
endif()
file(READ ${EXPECTED_STDOUT} expectedStdout)
if(NOT stdout STREQUAL expectedStdout)
  message(FATAL_ERROR "standard output differs from ${EXPECTED_STDOUT}; see ${WORK}/stdout.txt")
endif()
file(READ ${WORK}/${name}.afterpsr.xml actual)
file(READ ${EXPECTED_DUMP} expected)
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "${WORK}/${name}.afterpsr.xml differs from ${EXPECTED_DUMP}")
endif()
# After name resolution every name is bound: the dump holds no name as written.
if(NOT EXISTS ${WORK}/${name}.afteridnt.xml)
  message(FATAL_ERROR "${WORK}/${name}.afteridnt.xml was not written")
endif()
file(READ ${WORK}/${name}.afteridnt.xml resolved)
foreach(unresolved pliIdentifier pliCallOrSlice pliRoughOf pliIdentNode)
  string(FIND "${resolved}" "<${unresolved} " at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${WORK}/${name}.afteridnt.xml still holds a ${unresolved}")
  endif()
endforeach()
# After typing the tree is dumped again.
if(NOT EXISTS ${WORK}/${name}.aftercast.xml)
  message(FATAL_ERROR "${WORK}/${name}.aftercast.xml was not written")
endif()
