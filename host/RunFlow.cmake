# Test of `zvanalyze rules gdf` and `zvanalyze flow`: three samples verified
# and exported, each flow text equal to its golden (FLOW/NAME.flow) and the
# same after a second export; the program record gains DataRelations and
# DataView; a source without flow records and a bad table are refused.
#   COMMAND  zvanalyze   SAMPLES  the sample folder   FLOW  the golden folder
#   WORK     a scratch folder (the outputs stay there)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLES}/ DESTINATION ${WORK})
set(workspace ${WORK}/ws.db)
set(sources ROUTES.pli ORDERS.pli TARIFF.pli)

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

run(verify 0 --set IncludeDirectories=include,VAZ verify --jobs 1 --workspace ${workspace} ${sources})
run(missing 2 flow --workspace ${workspace} ROUTES.pli)
foreach(pass first second)
  run(gdf 0 rules gdf --workspace ${workspace} ${sources})
  foreach(source ${sources})
    run(flow 0 flow --workspace ${workspace} ${source})
    file(WRITE ${WORK}/${source}.${pass}.flow "${flow}")
    file(READ ${FLOW}/${source}.flow expected)
    if(NOT flow STREQUAL expected)
      message(FATAL_ERROR "the ${pass} flow of ${source} differs from ${FLOW}/${source}.flow; "
                          "see ${WORK}/${source}.${pass}.flow")
    endif()
  endforeach()
endforeach()

run(constructs 0 flow --workspace ${workspace} ROUTES.pli --table 0)
if(constructs MATCHES "table 1" OR NOT constructs MATCHES "\"P_EXTERNAL_STORAGE\"")
  message(FATAL_ERROR "flow --table 0 printed:\n${constructs}")
endif()
run(bad_table 2 flow --workspace ${workspace} ROUTES.pli --table 3)
run(query 0 query --workspace ${workspace})
foreach(line "  from [ROUTES.pli:gdf]\n    DataRelations = \"true\" (boolean)\n    DataView = \"true\" (boolean)\n")
  string(FIND "${query}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${line} in the workspace:\n${query}")
  endif()
endforeach()
