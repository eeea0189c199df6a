# Test of `zvanalyze rules gdf` and `zvanalyze flow`: three samples verified
# and exported, each flow text equal to its golden (FLOW/NAME.flow) and the
# same after a second export, every id in them naming the node it names in
# verify's records; the program record gains DataRelations and
# DataView; a source without flow records and a bad table are refused. Then
# rules paths and rules impact of ROUTES: arc kinds, control dependences
# under their conditions, def-use dependencies, and ControlDep only when
# asked for. A program gdf found nothing in has its tables printed empty.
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
# Verify's own records, before any rules run adds its own.
foreach(source ${sources})
  run(verified_${source} 0 xref --workspace ${workspace} ${source})
endforeach()
foreach(pass first second)
  run(gdf 0 rules gdf --workspace ${workspace} ${sources})
  foreach(source ${sources})
    run(flow 0 flow --workspace ${workspace} ${source})
    expect_golden("${flow}" ${FLOW}/${source}.flow ${WORK}/${source}.${pass}.flow "the ${pass} flow of ${source}")
    expect_verified_ids("${flow}" "${verified_${source}}" "the ${pass} flow of ${source}")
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
run(bad_table 2 flow --workspace ${workspace} ROUTES.pli --table 7)
run(query 0 query --workspace ${workspace})
foreach(line "  from [ROUTES.pli:gdf]\n    DataRelations = \"true\" (boolean)\n    DataView = \"true\" (boolean)\n")
  string(FIND "${query}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${line} in the workspace:\n${query}")
  endif()
endforeach()

# Execution paths: the arc out of the call of the internal WARN is a call
# (1), the arcs out of an IF branch (0); the assignment under line 20's IF
# depends on it under its condition; the ELSE arm of line 31's IF (the IF of
# line 33) under no condition.
run(paths 0 rules paths --workspace ${workspace} ROUTES.pli)
if(NOT paths MATCHES "node count: [1-9][0-9]*")
  message(FATAL_ERROR "rules paths printed no node count:\n${paths}")
endif()
run(arcs 0 flow --workspace ${workspace} ROUTES.pli --table 2)
foreach(arc "arc CALL\\(1\\)\n  from [0-9A-F]+ pliCallStatement \"CALL WARN"
            "arc BRANCH\\(0\\)\n  from [0-9A-F]+ pliIf \"IF LEGS")
  if(NOT arcs MATCHES "${arc}")
    message(FATAL_ERROR "no ${arc} in:\n${arcs}")
  endif()
endforeach()
expect_verified_ids("${arcs}" "${verified_ROUTES.pli}" "the arcs of ROUTES.pli")
run(dependences 0 flow --workspace ${workspace} ROUTES.pli --table 4)
expect_verified_ids("${dependences}" "${verified_ROUTES.pli}" "the control dependences of ROUTES.pli")
foreach(dependence "dependent [0-9A-F]+ [a-zA-Z]+ \"LONGEST = LEGS[^\n]*\n  branch [0-9A-F]+ pliIf \"IF LEGS[^\n]*\n  condition [0-9A-F]+ [a-zA-Z]+"
                   "dependent [0-9A-F]+ pliIf \"IF TOTAL \\^= 0[^\n]*\n  branch [0-9A-F]+ pliIf \"IF TOTAL \\*\\*[^\n]*\n  condition -")
  if(NOT dependences MATCHES "${dependence}")
    message(FATAL_ERROR "no ${dependence} in:\n${dependences}")
  endif()
endforeach()
run(xref 0 xref --workspace ${workspace} ROUTES.pli)
if(NOT xref MATCHES "ArcId = \"[0-9A-F]+\" \\(text\\) \\[ROUTES.pli:paths\\]")
  message(FATAL_ERROR "no ArcId attribute in:\n${xref}")
endif()

# Impact: def-use dependencies; control dependencies only when asked for.
run(impact 0 rules impact --workspace ${workspace} ROUTES.pli)
run(uses 0 flow --workspace ${workspace} ROUTES.pli --table 3)
expect_verified_ids("${uses}" "${verified_ROUTES.pli}" "the def-use dependencies of ROUTES.pli")
if(impact MATCHES "Write CD" OR NOT uses MATCHES "dependency type 0\n  left [0-9A-F]+ pliVar \"LEG_COUNT\"" OR
   uses MATCHES "dependency type [1-9]")
  message(FATAL_ERROR "rules impact printed:\n${impact}\nand wrote:\n${uses}")
endif()
run(impact_cd 0 --set PLIRules.ExportControlDep=yes rules impact --workspace ${workspace} ROUTES.pli)
run(uses_cd 0 flow --workspace ${workspace} ROUTES.pli --table 3)
if(NOT impact_cd MATCHES "Write CD" OR NOT uses_cd MATCHES "dependency type 1\n")
  message(FATAL_ERROR "rules impact with ExportControlDep printed:\n${impact_cd}\nand wrote:\n${uses_cd}")
endif()
run(query_paths 0 query --workspace ${workspace})
foreach(line "  from [ROUTES.pli:paths]\n    ControlFlow = \"true\" (boolean)\n"
             "  from [ROUTES.pli:impact]\n    DataDepends = \"true\" (boolean)\n")
  string(FIND "${query_paths}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no ${line} in the workspace:\n${query_paths}")
  endif()
endforeach()

# A program with nothing to export: its flow is printed empty, not refused.
file(WRITE ${WORK}/NOTHING.pli " NOTHING: PROC OPTIONS(MAIN);\n END NOTHING;\n")
run(nothing_verify 0 verify --jobs 1 --workspace ${workspace} NOTHING.pli)
run(nothing_missing 2 flow --workspace ${workspace} NOTHING.pli)
run(nothing_gdf 0 rules gdf --workspace ${workspace} NOTHING.pli)
run(nothing 0 flow --workspace ${workspace} NOTHING.pli)
run(nothing_constructs 0 flow --workspace ${workspace} NOTHING.pli --table 0)
if(NOT nothing_constructs STREQUAL "flow \"NOTHING.pli\"\ntable 0 constructs\n")
  message(FATAL_ERROR "the empty flow of NOTHING.pli printed:\n${nothing_constructs}")
endif()
