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

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 --set IncludeDirectories=include,VAZ verify --jobs 1 --workspace ${workspace} ${sources})
foreach(pass first second)
  run(gdf 0 rules gdf --workspace ${workspace} ${sources})
  foreach(source ${sources})
    run(ports 0 flow --workspace ${workspace} ${source} --table 5)
    expect_golden("${ports}" ${FLOW}/${source}.table5 ${WORK}/${source}.${pass}.table5
                  "the ${pass} table 5 of ${source}")
  endforeach()
endforeach()

run(online 0 flow --workspace ${workspace} ONLINE.pli --table 5)
if(NOT online MATCHES "port FILE \"ORDFILE\" DATAPORT IN position 0[^\n]*\n[^\n]*CCICSCommand[^\n]*\n[^\n]*\"ORDER_RECORD\"")
  message(FATAL_ERROR "no FILE port of the CICS READ in:\n${online}")
endif()
run(tariff 0 flow --workspace ${workspace} TARIFF.pli --table 5)
if(NOT tariff MATCHES "port CALL \"ROUTES\" PROGRAMENTRY INOUT position 0[^\n]*\n[^\n]*\n[^\n]*\"SHIPMENT\"")
  message(FATAL_ERROR "no CALL port of ROUTES in:\n${tariff}")
endif()
