# Test of `zvanalyze rules` on the TARIFF sample: verify saves the model and
# names it in the program record; deadcode prints exactly the two dead
# internal procedures and keeps the list; generate writes the program, its
# component list and a SLICE record, and keeps the procedures that deadcode
# marked (a "Gen" run regenerates the model as saved; leaving dead code out
# is the dead-code regeneration's work); a model damaged by one byte fails the
# run with 19201 and writes nothing. The cross-reference lists an earlier run
# left in the workspace are read by each run and kept in order; one with a
# lost record fails the run before it starts. deadcode writes the program's
# dead-code statistics and marks the dead procedures in the cross-reference
# records. The outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${SAMPLES}/TARIFF.pli ${WORK}/TARIFF.pli)
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 verify --jobs 1 --workspace ${workspace} TARIFF.pli)
expect("verify saved no model" EXISTS ${WORK}/Models/TARIFF.pli.tree)
run(query 0 query --workspace ${workspace})
string(FIND "${query}" "Source = \"Models/TARIFF.pli.tree\" (text)" at)
expect("the program record does not name the model:\n${query}" NOT at EQUAL -1)

# sql(NAME STATEMENTS): runs them on the workspace, the output in ${NAME}.
find_program(SQLITE3 sqlite3 REQUIRED)
function(sql name statements)
  execute_process(COMMAND ${SQLITE3} ${workspace} "${statements}" OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  expect("sqlite3 failed on ${statements}:\n${err}" code EQUAL 0)
  set(${name} "${out}" PARENT_SCOPE)
endfunction()
set(lists "SELECT Name || '|' || Position || '|' || Record FROM ZvtCrossRefLists ORDER BY Name, Position;")
sql(seeded "INSERT INTO ZvtCrossRefLists VALUES('Earlier', 0, '1   :00000007'), ('Earlier', 1, '1   :00000003');")

run(deadcode 0 rules deadcode --workspace ${workspace} TARIFF.pli)
if(NOT deadcode STREQUAL "Dead internal: OLD_RATE (0, 26, 1)\nDead internal: OLD_SURCHARGE (0, 31, 1)\nreturn code 0\n")
  message(FATAL_ERROR "deadcode printed:\n${deadcode}")
endif()
expect("no dead-code list" EXISTS ${WORK}/Models/deadcode.list)
# The statistics: the program's counts under the run's owner, Dead on the
# dead procedures' cross-reference entities (and not on a live one).
run(query 0 query --workspace ${workspace})
foreach(line "  from [TARIFF.pli:deadcode]\n    DeadStatementsNum = \"7\" (integer)\n"
             "    DeadDataElementsNum = \"0\" (integer)\n"
             "    DeadLinesNum = \"7\" (integer)\n    DeadLinesInIncludesNum = \"0\" (integer)\n")
  string(FIND "${query}" "${line}" at)
  expect("no ${line} in the workspace:\n${query}" NOT at EQUAL -1)
endforeach()
run(xref 0 xref --workspace ${workspace} TARIFF.pli)
foreach(procedure OLD_RATE OLD_SURCHARGE)
  expect("the dead procedure ${procedure} has no Dead attribute:\n${xref}"
         xref MATCHES "\n  PROC [0-9A-F]+ \"${procedure}\" at [0-9.]+\n    Dead = \"true\" \\(boolean\\) \\[TARIFF.pli:deadcode\\]\n")
endforeach()
expect("the live procedure LOCAL_RATE is marked dead:\n${xref}"
       NOT xref MATCHES "\n  PROC [0-9A-F]+ \"LOCAL_RATE\" at [0-9.]+\n    Dead")

set(settings --set PLIRules.OutPath=out/ --set PLIRules.SliceName=A-B)
# Spelled otherwise, the source still names the model and the records verify made.
run(generate 0 ${settings} rules generate --workspace ${workspace} ./TARIFF.pli)
expect("no generated program" EXISTS ${WORK}/out/A_B.pli)
file(STRINGS ${WORK}/out/TARIFF_A-B.cmp lines)
list(GET lines 0 first)
expect("the component list starts with ${first}" first MATCHES "^//SOURCE:VAZ,")
file(READ ${WORK}/out/A_B.pli program)
foreach(procedure OLD_RATE OLD_SURCHARGE)
  string(FIND "${program}" "${procedure}:" at)
  expect("the generated program lost the marked procedure ${procedure}:\n${program}" NOT at EQUAL -1)
endforeach()
run(generated 0 parse out/A_B.pli)
string(FIND "${generated}" "status good" good)
expect("the generated program does not parse good:\n${generated}" NOT good EQUAL -1)
run(query 0 query --workspace ${workspace})
foreach(line "object SLICE#1 \"A-B\" [TARIFF.pli:generate]" "Components = \"out/TARIFF_A-B.cmp\"" "DerivedVia = \"\"")
  string(FIND "${query}" "${line}" at)
  expect("no ${line} in the workspace:\n${query}" NOT at EQUAL -1)
endforeach()
sql(kept "${lists}")
expect("the earlier run's list was not kept:\n${kept}" kept STREQUAL "Earlier|0|1   :00000007\nEarlier|1|1   :00000003\n")

# A list with a lost record: refused before the run, nothing written.
file(COPY_FILE ${WORK}/Models/TARIFF.pli.tree ${WORK}/tree-before)
sql(gap "DELETE FROM ZvtCrossRefLists WHERE Position = 0;")
run(gap 2 rules deadcode --workspace ${workspace} TARIFF.pli)
string(FIND "${gap}" "the cross-reference list Earlier has no record at position 0" refused)
expect("the damaged list was not refused:\n${gap}" NOT refused EQUAL -1)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/tree-before ${WORK}/Models/TARIFF.pli.tree
                RESULT_VARIABLE changed)
expect("a refused run changed the model" changed EQUAL 0)
sql(after "${lists}")
expect("a refused run changed the lists:\n${after}" after STREQUAL "Earlier|1|1   :00000003\n")
sql(restored "INSERT INTO ZvtCrossRefLists VALUES('Earlier', 0, '1   :00000007');")

# One byte changed in the model: refused, nothing written.
file(REMOVE_RECURSE ${WORK}/out)
file(SIZE ${WORK}/Models/TARIFF.pli.tree size)
math(EXPR middle "${size} / 2")
file(READ ${WORK}/Models/TARIFF.pli.tree byte OFFSET ${middle} LIMIT 1 HEX)
if(byte STREQUAL "58")
  file(WRITE ${WORK}/byte "Y")
else()
  file(WRITE ${WORK}/byte "X")
endif()
execute_process(COMMAND dd if=${WORK}/byte of=${WORK}/Models/TARIFF.pli.tree bs=1 seek=${middle} count=1
                        conv=notrunc RESULT_VARIABLE dd ERROR_QUIET)
expect("dd failed" dd EQUAL 0)
run(damaged 2 ${settings} rules generate --workspace ${workspace} TARIFF.pli)
string(FIND "${damaged}" "19201 error" refused)
expect("no 19201:\n${damaged}" NOT refused EQUAL -1)
expect("a damaged model wrote output" NOT EXISTS ${WORK}/out)
