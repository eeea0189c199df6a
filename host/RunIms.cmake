# Test of `zvanalyze rules ims` on tests/fixtures/host/ims: IMSDEMO.pli reads a
# customer with GU through its database PCB and answers with ISRT through the
# I/O PCB; an ISRT behind a flag nobody sets never runs. With its PSB
# (PSB/CUSTPSB.psb) table 6 holds the GU call's function code as "Data" and
# the database PCB as "PCB Ptr", table 5 an IN port named after the DBD and
# an OUT port of the I/O PCB; 19550 is printed once, for the dead call. A
# second run gives the same tables (goldens IMSDEMO.table5, IMSDEMO.table6).
# Without a PSB the ports are "Zv_UNDEF"; a PSB named by a path is refused,
# and a malformed PSB statement is reported at its file and line, a PSB past
# its bound with that bound. A caller
# (IMSMAIN.pli) analysed with the PSB stores the PCBs it passes to IMSDEMO's
# entry, and IMSDEMO then takes them without a PSB of its own.
#   COMMAND  zvanalyze   SOURCES  the fixture folder   WORK  a scratch folder
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${SOURCES}/ DESTINATION ${WORK})
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

function(expect_in text line what)
  string(FIND "${text}" "${line}" at)
  expect("${what}: no ${line} in:\n${text}" NOT at EQUAL -1)
endfunction()

run(verify 0 verify --jobs 1 --workspace ${workspace} IMSDEMO.pli)
foreach(pass first second)
  run(ims 0 rules ims --workspace ${workspace} --set PLIRules.PSB=CUSTPSB IMSDEMO.pli)
  string(REGEX MATCHALL "19550 warning" dead "${ims}")
  list(LENGTH dead count)
  expect("${pass} run: 19550 not printed once:\n${ims}" count EQUAL 1)
  foreach(table 5 6)
    run(flow 0 flow --workspace ${workspace} IMSDEMO.pli --table ${table})
    expect_golden("${flow}" ${SOURCES}/IMSDEMO.table${table} ${WORK}/IMSDEMO.${pass}.table${table}
                  "the ${pass} table ${table}")
  endforeach()
endforeach()

run(values 0 flow --workspace ${workspace} IMSDEMO.pli --table 6)
expect_in("${values}" "value \"Data\" \"'GU  '\" OUT argument 1" "the GU call's function code")
expect_in("${values}" "value \"PCB Ptr\" \"CUSTPSB.CUSTPCB\" OUT argument 2" "the database PCB")
run(ports 0 flow --workspace ${workspace} IMSDEMO.pli --table 5)
expect_in("${ports}" "port IMS \"CUSTDB\" DATAPORT IN" "the GU call's port")

run(undefined 0 rules ims --workspace ${workspace} IMSDEMO.pli)
run(ports 0 flow --workspace ${workspace} IMSDEMO.pli --table 5)
expect_in("${ports}" "port IMS \"Zv_UNDEF\" DATAPORT IN" "the GU call's port without a PSB")
string(FIND "${ports}" "CUSTDB" named)
expect("a port named after the DBD without a PSB:\n${ports}" named EQUAL -1)

run(refused 1 rules ims --workspace ${workspace} --set PLIRules.PSB=../CUSTPSB,PSB/CUSTPSB IMSDEMO.pli)
expect_in("${refused}" "19551 error IMSDEMO.pli:1:1 The PSB name \"../CUSTPSB\" was refused" "the path")
expect_in("${refused}" "19551 error IMSDEMO.pli:1:1 The PSB name \"PSB/CUSTPSB\" was refused" "the path")
run(ports 0 flow --workspace ${workspace} IMSDEMO.pli --table 5)
expect_in("${ports}" "port IMS \"Zv_UNDEF\" DATAPORT IN" "the GU call's port with a refused PSB")

run(malformed 1 rules ims --workspace ${workspace} --set PLIRules.PSB=BADPSB IMSDEMO.pli)
expect_in("${malformed}" "19553 error PSB/BADPSB.psb:2:10 PSB BADPSB: a database PCB needs DBDNAME." "the bad PCB")
run(missing 1 rules ims --workspace ${workspace} --set PLIRules.PSB=NOPSB IMSDEMO.pli)
expect_in("${missing}" "19552 error IMSDEMO.pli:1:1 The PSB NOPSB was not found in the PSB folder PSB." "no PSB")
# A PSB past the PSBs' own bound (16 MiB) is refused naming that bound, not the
# sources' setting MaxSourceSize, which does not apply to it.
execute_process(COMMAND truncate -s 16777217 ${WORK}/PSB/HUGEPSB.psb RESULT_VARIABLE made)
expect("no large PSB made" made EQUAL 0)
run(huge 1 rules ims --workspace ${workspace} --set PLIRules.PSB=HUGEPSB IMSDEMO.pli)
expect_in("${huge}" "has 16777217 bytes, more than the limit of 16777216 bytes a PSB may have" "the PSB's bound")
string(FIND "${huge}" "MaxSourceSize" named)
expect("the sources' setting named for a PSB:\n${huge}" named EQUAL -1)
file(REMOVE ${WORK}/PSB/HUGEPSB.psb)

# A caller's run stores what its call passes to IMSDEMO's entry; IMSDEMO's own
# run without a PSB then gives its parameters the caller's PCBs.
run(caller 0 verify --jobs 1 --workspace ${workspace} IMSMAIN.pli)
run(callerims 0 rules ims --workspace ${workspace} --set PLIRules.PSB=CUSTPSB IMSMAIN.pli)
run(entry 0 flow --workspace ${workspace} IMSMAIN.pli --table 6)
expect_in("${entry}" "value \"PCB Ptr\" \"CUSTPSB.IOPCB\" IN argument 0 in \"IMSDEMO\"" "the I/O PCB at the entry")
expect_in("${entry}" "value \"PCB Ptr\" \"CUSTPSB.CUSTPCB\" IN argument 1 in \"IMSDEMO\"" "the database PCB at the entry")
run(callee 0 rules ims --workspace ${workspace} IMSDEMO.pli)
run(ports 0 flow --workspace ${workspace} IMSDEMO.pli --table 5)
expect_in("${ports}" "port IMS \"CUSTDB\" DATAPORT IN" "the GU call's port with the caller's PCBs")
expect_in("${ports}" "port IMS \"IOPCB\" DATAPORT OUT" "the ISRT call's port with the caller's PCBs")
