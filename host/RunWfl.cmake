# Test of `zvanalyze rules wfl` on the WFL samples: NIGHTLY, where the MODE
# parameter chooses between two program titles for one RUN and the day
# between two input files, prints the analysis steps and both decisions
# resolved with both values (golden); with PLIRules.DoDump=yes the folded
# translation is written to Temp/plidump3.pli and parses good. COPYDAY, whose
# titles are all written out, is skipped. A job with faults gets one message
# per fault. The outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(job NIGHTLY COPYDAY)
  file(COPY_FILE ${SAMPLES}/wfl/${job}.wfl ${WORK}/${job}.wfl)
endforeach()
file(WRITE ${WORK}/BROKEN.wfl "BEGIN JOB BROKEN;\n   STRING S;\n   S := ;\n   RUN A/#T;\n   GO TO NOWHERE;\nEND JOB.\n")

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

run(nightly 0 rules wfl NIGHTLY.wfl)
expect_golden("${nightly}" ${EXPECTED}/NIGHTLY.stdout ${WORK}/NIGHTLY.stdout "rules wfl NIGHTLY.wfl")
expect("the dump is written without DoDump" NOT EXISTS ${WORK}/Temp/plidump3.pli)

run(dumped 0 --set PLIRules.DoDump=yes rules wfl NIGHTLY.wfl)
expect("the dump is missing" EXISTS ${WORK}/Temp/plidump3.pli)
run(dump 0 parse Temp/plidump3.pli)
string(FIND "${dump}" "status good" good)
expect("the dump does not parse good:\n${dump}" NOT good EQUAL -1)

run(copyday 0 rules wfl COPYDAY.wfl)
expect_golden("${copyday}" ${EXPECTED}/COPYDAY.stdout ${WORK}/COPYDAY.stdout "rules wfl COPYDAY.wfl")

run(broken 1 rules wfl BROKEN.wfl)
expect_golden("${broken}" ${EXPECTED}/BROKEN.stdout ${WORK}/BROKEN.stdout "rules wfl BROKEN.wfl")
