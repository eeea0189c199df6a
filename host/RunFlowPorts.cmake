# Test of the flow database's ports: the online sample (CICS, SQL) and the
# tariff sample (a call of another program) are verified and exported, and
# `flow --table 5` of each equals its golden (FLOW/NAME.table5); a second
# export gives the same. The online sample's table holds the FILE port of its
# EXEC CICS READ with the record read in; the tariff sample's holds its call
# of ROUTES with the structure passed in and out.
#   COMMAND  zvanalyze   SAMPLES  the sample folder   FLOW  the golden folder
#   WORK     a scratch folder (the outputs stay there)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SAMPLES}/ DESTINATION ${WORK})
set(workspace ${WORK}/ws.db)
set(sources ONLINE.pli TARIFF.pli)

function(run name)
  execute_process(COMMAND ${COMMAND} --project ${WORK} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  file(WRITE ${WORK}/${name}.txt "${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${name}: exit ${code}:\n${out}${err}")
  endif()
  set(${name} "${out}" PARENT_SCOPE)
endfunction()

run(verify --set IncludeDirectories=include,VAZ verify --jobs 1 --workspace ${workspace} ${sources})
foreach(pass first second)
  run(gdf rules gdf --workspace ${workspace} ${sources})
  foreach(source ${sources})
    run(ports flow --workspace ${workspace} ${source} --table 5)
    file(WRITE ${WORK}/${source}.${pass}.table5 "${ports}")
    file(READ ${FLOW}/${source}.table5 expected)
    if(NOT ports STREQUAL expected)
      message(FATAL_ERROR "the ${pass} table 5 of ${source} differs from ${FLOW}/${source}.table5; "
                          "see ${WORK}/${source}.${pass}.table5")
    endif()
  endforeach()
endforeach()

run(online flow --workspace ${workspace} ONLINE.pli --table 5)
if(NOT online MATCHES "port FILE \"ORDFILE\" DATAPORT IN position 0[^\n]*\n[^\n]*CCICSCommand[^\n]*\n[^\n]*\"ORDER_RECORD\"")
  message(FATAL_ERROR "no FILE port of the CICS READ in:\n${online}")
endif()
run(tariff flow --workspace ${workspace} TARIFF.pli --table 5)
if(NOT tariff MATCHES "port CALL \"ROUTES\" PROGRAMENTRY INOUT position 0[^\n]*\n[^\n]*\n[^\n]*\"SHIPMENT\"")
  message(FATAL_ERROR "no CALL port of ROUTES in:\n${tariff}")
endif()
