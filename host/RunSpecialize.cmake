# Test of `zvanalyze rules specialize` on the TARIFF sample: the zone given
# one value ('B') on entry, which the program's own assignment of 'A' before
# the SELECT overrides: the SELECT and both rate routines stay (the LOCAL_RATE
# path the program takes among them), the uncalled ones go, and a header
# names the value; the program parses good and the workspace holds its SLICE
# entity. A
# description outside the project is refused with 19202 and no file. The
# outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${SAMPLES}/TARIFF.pli ${WORK}/TARIFF.pli)
file(COPY_FILE ${SAMPLES}/slices/TARIFF.domain.xml ${WORK}/TARIFF.domain.xml)
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(verify 0 verify --jobs 1 --workspace ${workspace} TARIFF.pli)
set(settings --set PLIRules.OutPath=out/ --set PLIRules.SliceName=S --set PLIRules.RemoveUnusedProcedures=yes
             --set PLIRules.RemoveUnreachableCode=yes)

run(outside 1 ${settings} rules specialize --workspace ${workspace} --description ../TARIFF.domain.xml TARIFF.pli)
string(FIND "${outside}" "19202 error" refused)
expect("no 19202:\n${outside}" NOT refused EQUAL -1)
expect("a refused specialization wrote output" NOT EXISTS ${WORK}/out)

run(narrowed 0 ${settings} rules specialize --workspace ${workspace} --description TARIFF.domain.xml TARIFF.pli)
file(READ ${WORK}/out/TARIFF_S.pli text)
foreach(gone "OLD_RATE" "OLD_SURCHARGE")
  string(FIND "${text}" "${gone}" at)
  expect("${gone} is still in the narrowed program:\n${text}" at EQUAL -1)
endforeach()
foreach(kept "SHIPMENT.ZONE = 'A';" "SELECT;" "CALL LOCAL_RATE" "LOCAL_RATE: PROCEDURE;" "CALL FAR_RATE"
             "FAR_RATE: PROCEDURE;" "ZONE[4:15] = 'B'" "TARIFF_S: PROCEDURE OPTIONS(MAIN);")
  string(FIND "${text}" "${kept}" at)
  expect("no ${kept} in the narrowed program:\n${text}" NOT at EQUAL -1)
endforeach()
run(parsed 0 parse out/TARIFF_S.pli)
string(FIND "${parsed}" "status good" good)
expect("the narrowed program does not parse good:\n${parsed}" NOT good EQUAL -1)
run(query 0 query --workspace ${workspace})
string(FIND "${query}" "object SLICE#1 \"S\" [TARIFF.pli:specialize]" entity)
expect("no SLICE entity in the workspace:\n${query}" NOT entity EQUAL -1)
