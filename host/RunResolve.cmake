# Test of `zvanalyze rules resolve` on tests/fixtures/host/resolve/DECIDE.pli:
# the call through the entry variable set from a constant resolves to its
# PROGRAMENTRY (Completed, a ResolvesTo relation), the call behind the flag
# nobody sets is Dead with 19500 printed once, and no other decision is
# dead: the read loop ended by ON ENDFILE leaves what follows it reachable,
# where the write through a file variable resolves to its file (an "OUT"
# data port that keeps the decision's cross-reference id).
# A second run gives the same records. The outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${SOURCES}/DECIDE.pli ${WORK}/DECIDE.pli)
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 verify --jobs 1 --workspace ${workspace} DECIDE.pli)
foreach(round first second)
  run(resolved 0 rules resolve --workspace ${workspace} DECIDE.pli)
  string(REGEX MATCHALL "19500 warning" dead "${resolved}")
  list(LENGTH dead count)
  expect("${round} run: 19500 not printed once:\n${resolved}" count EQUAL 1)
  run(query 0 query --workspace ${workspace})
  foreach(line "relation ResolvesToPROGRAMENTRY DECISION#1 \"DECIDE.1.17.10.0\" -> PROGRAMENTRY#2 \"PRICE_A\""
               "VariableName = \"RATER\" (text)\n  from [DECIDE.pli:resolve]\n    Completed = \"true\" (boolean)"
               "VariableName = \"TRACER\" (text)\n  from [DECIDE.pli:resolve]\n    Dead = \"true\" (boolean)"
               "VariableName = \"REPORT\" (text)\n  from [DECIDE.pli:resolve]\n    Completed = \"true\" (boolean)"
               "PortName = \"SUMMARY\" (text)\n    Direction = \"OUT\" (text)")
    string(FIND "${query}" "${line}" at)
    expect("${round} run: no ${line} in the workspace:\n${query}" NOT at EQUAL -1)
  endforeach()
  string(FIND "${query}" "CWID = \"\"" emptyId)
  expect("${round} run: a record without its cross-reference id:\n${query}" emptyId EQUAL -1)
  string(REGEX MATCHALL "Dead = " deadRecords "${query}")
  list(LENGTH deadRecords deadCount)
  expect("${round} run: more than one dead decision:\n${query}" deadCount EQUAL 1)
endforeach()
