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

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 --set IncludeDirectories=include,VAZ verify --jobs 1 --workspace ${workspace} ${sources})
run(missing 2 flow --workspace ${workspace} ROUTES.pli)
foreach(pass first second)
  run(gdf 0 rules gdf --workspace ${workspace} ${sources})
  foreach(source ${sources})
    run(flow 0 flow --workspace ${workspace} ${source})
    expect_golden("${flow}" ${FLOW}/${source}.flow ${WORK}/${source}.${pass}.flow "the ${pass} flow of ${source}")
  endforeach()
endforeach()

run(constructs 0 flow --workspace ${workspace} ROUTES.pli --table 0)
if(constructs MATCHES "table 1" OR NOT constructs MATCHES "\"P_EXTERNAL_STORAGE\"")
  message(FATAL_ERROR "flow --table 0 printed:\n${constructs}")
endif()
# ROUTES' pointer P never receives an address: the storage made up for it
# lies where STOP_INFO, BASED on P, lies.
string(REGEX MATCH "\"STOP_INFO\" at ([0-9]+)" found "${constructs}")
set(based_at ${CMAKE_MATCH_1})
string(REGEX MATCH "\"P_EXTERNAL_STORAGE\" at ([0-9]+)" found "${constructs}")
if(NOT based_at OR NOT based_at STREQUAL CMAKE_MATCH_1)
  message(FATAL_ERROR "STOP_INFO and P_EXTERNAL_STORAGE are not at one offset:\n${constructs}")
endif()
# A constant assigned, an array element assigned (the whole arrays, then the
# elements through the conversion typing put in) and a comparison.
run(relations 0 flow --workspace ${workspace} ROUTES.pli --table 1)
foreach(kind "relation CONST_SCALAR\\(0\\)\n  from [0-9A-F]+ pliConst \"3\""
             "relation WHOLE_ARRAY\\(9\\)\n  from [0-9A-F]+ pliVarDeclare \"LEGS\"[^\n]*\n[^\n]*\n  to [0-9A-F]+ pliVarDeclare \"LONGEST\"[^\n]*\n[^\n]*\nrelation CONVERSION\\(5\\)\n  from [0-9A-F]+ pliVarDeclare \"LEGS\""
             "relation COMPARISON\\(10\\)\n  from [0-9A-F]+ pliVarDeclare \"LONGEST\"")
  if(NOT relations MATCHES "${kind}")
    message(FATAL_ERROR "no ${kind} in:\n${relations}")
  endif()
endforeach()
run(bad_table 2 flow --workspace ${workspace} ROUTES.pli --table 3)
run(query 0 query --workspace ${workspace})
foreach(line "  from [ROUTES.pli:gdf]\n    DataRelations = \"true\" (boolean)\n    DataView = \"true\" (boolean)\n")
  string(FIND "${query}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${line} in the workspace:\n${query}")
  endif()
endforeach()
