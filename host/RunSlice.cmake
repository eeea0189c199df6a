# Test of `zvanalyze rules slice` on the TARIFF sample and its description:
# the internal procedure FAR_RATE becomes a program of its own (out/TARIFF_S.pli,
# its global SHIPMENT an INOUT parameter structure), the rest its complement
# (out/TARIFF_S_Compl.pli, the call a DO group), and the container list names
# both, the slice first. Both programs parse good; the workspace holds the two
# SLICE entities. A description naming a comment line gives 19202, a non-zero
# exit and no file. The outputs stay in WORK.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${SAMPLES}/TARIFF.pli ${WORK}/TARIFF.pli)
file(COPY_FILE ${SAMPLES}/slices/TARIFF.slice.xml ${WORK}/TARIFF.slice.xml)
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

# expect_text(FILE TEXT...): each TEXT occurs in the file, runs of blanks and
# line ends read as one blank.
function(expect_text path)
  file(READ ${path} content)
  string(REGEX REPLACE "[ \n]+" " " content "${content}")
  foreach(text ${ARGN})
    string(FIND "${content}" "${text}" at)
    expect("no ${text} in ${path}:\n${content}" NOT at EQUAL -1)
  endforeach()
endfunction()

run(verify 0 verify --jobs 1 --workspace ${workspace} TARIFF.pli)
set(settings --set PLIRules.OutPath=out/ --set PLIRules.SliceName=S)

# A comment line names no node: refused, nothing written.
file(WRITE ${WORK}/comment.xml
     "<slice><definition><entry file=\"TARIFF.pli\" row=\"26\" col=\"2\"/></definition></slice>")
run(comment 1 ${settings} rules slice --workspace ${workspace} --description comment.xml TARIFF.pli)
string(FIND "${comment}" "19202 error" refused)
expect("no 19202:\n${comment}" NOT refused EQUAL -1)
expect("a refused slice wrote output" NOT EXISTS ${WORK}/out)

run(slice 0 ${settings} rules slice --workspace ${workspace} --description TARIFF.slice.xml TARIFF.pli)
expect_text(${WORK}/out/TARIFF_S.pli
            "FAR_RATE_S: PROCEDURE (INPUT_PARAMETERS, OUTPUT_PARAMETERS, INOUT_PARAMETERS) ;"
            "DECLARE 1 INPUT_PARAMETERS FIXED BINARY (15), 1 OUTPUT_PARAMETERS FIXED BINARY (15), 1 INOUT_PARAMETERS,"
            "2 SHIPMENT, 3 ZONE CHARACTER (1),"
            "END FAR_RATE_S;")
expect_text(${WORK}/out/TARIFF_S_Compl.pli "WHEN (SHIPMENT.ZONE = 'B') DO; DECLARE 1 INOUT_PARAMETERS_S_Compl,"
            "INOUT_PARAMETERS_S_Compl. SHIPMENT_S_Compl = SHIPMENT; CALL FAR_RATE_S ( INPUT_PARAMETERS_S_Compl,"
            "SHIPMENT = INOUT_PARAMETERS_S_Compl. SHIPMENT_S_Compl; END;" "DECLARE FAR_RATE_S ENTRY EXTERNAL;")
file(READ ${WORK}/out/S_Container.cmp container)
expect("the container list reads:\n${container}"
       container STREQUAL "//MODEL:.\\TARIFF_S.cmp\n//MODEL:.\\TARIFF_S_Compl.cmp\n")
foreach(program out/TARIFF_S.pli out/TARIFF_S_Compl.pli)
  run(parsed 0 parse ${program})
  string(FIND "${parsed}" "status good" good)
  expect("${program} does not parse good:\n${parsed}" NOT good EQUAL -1)
endforeach()
run(query 0 query --workspace ${workspace})
foreach(line "object SLICE#1 \"S\" [TARIFF.pli:slice]" "Components = \"out/S_Container.cmp\""
             "\"TARIFF_S_Compl\" [TARIFF.pli:slice]" "Components = \"out/TARIFF_S_Compl.cmp\"")
  string(FIND "${query}" "${line}" at)
  expect("no ${line} in the workspace:\n${query}" NOT at EQUAL -1)
endforeach()

# A further program of a slice project: CALLER (its own source) calls the
# external procedure POSTB of LIBB. The slice of POSTB writes CALLER's
# complement too, calling POSTB_S through the parameter structures, with its
# SLICE entity and its line in the container list; both programs parse good
# and the call pairs N with POSTB's parameter K.

# project_of_two(DIR LIB LIB_TEXT CALLER CALLER_TEXT): a project of a
# program and its caller, verified into DIR/ws.db, with the description
# DIR/libb.xml of the position row 3, column 2 of LIB.
function(project_of_two dir lib lib_text caller caller_text)
  file(MAKE_DIRECTORY ${dir})
  file(WRITE ${dir}/${lib}.pli "${lib_text}")
  file(WRITE ${dir}/${caller}.pli "${caller_text}")
  file(WRITE ${dir}/libb.xml
       "<slice><definition><entry file=\"${lib}.pli\" row=\"3\" col=\"2\"/></definition></slice>")
  set(WORK ${dir})
  run(verified 0 verify --jobs 1 --workspace ${dir}/ws.db ${lib}.pli ${caller}.pli)
endfunction()

set(project ${WORK}/project)
project_of_two(${project} LIBB " POSTB: PROC(K);\n DCL K FIXED BIN(31);\n K = K + 1;\n END POSTB;\n"
               CALLER " CALLER: PROC OPTIONS(MAIN);\n DCL POSTB ENTRY(FIXED BIN(31));\n\
 DCL (M, N) FIXED BIN(31) INIT(1);\n CALL POSTB(N);\n PUT SKIP LIST(M, N);\n END CALLER;\n")
set(outer_work ${WORK})
set(WORK ${project})
run(project_slice 0 ${settings} rules slice --workspace ${project}/ws.db --description libb.xml LIBB.pli)
expect_text(${project}/out/CALLER_S_Compl.pli
            "CALLER_S_Compl: PROC OPTIONS(MAIN);" "INOUT_PARAMETERS_S_Compl. K_S_Compl = N;"
            "CALL POSTB_S(INPUT_PARAMETERS_S_Compl, OUTPUT_PARAMETERS_S_Compl, INOUT_PARAMETERS_S_Compl);"
            "N = INOUT_PARAMETERS_S_Compl. K_S_Compl;")
expect_text(${project}/out/LIBB_S.pli "POSTB_S: PROC (INPUT_PARAMETERS, OUTPUT_PARAMETERS, INOUT_PARAMETERS);")
file(READ ${project}/out/S_Container.cmp container)
expect("the project's container list reads:\n${container}"
       container STREQUAL "//MODEL:.\\LIBB_S.cmp\n//MODEL:.\\CALLER_S_Compl.cmp\n")
foreach(program out/LIBB_S.pli out/CALLER_S_Compl.pli)
  run(parsed 0 parse ${program})
  string(FIND "${parsed}" "status good" good)
  expect("${program} does not parse good:\n${parsed}" NOT good EQUAL -1)
endforeach()
run(project_query 0 query --workspace ${project}/ws.db)
foreach(line "\"CALLER_S_Compl\" [LIBB.pli:slice]" "Components = \"out/CALLER_S_Compl.cmp\"")
  string(FIND "${project_query}" "${line}" at)
  expect("no ${line} in the workspace:\n${project_query}" NOT at EQUAL -1)
endforeach()
# Without parameter structures the call passes N itself, as declared.
run(project_plain 0 --set PLIRules.OutPath=plain/ --set PLIRules.SliceName=S --set PLIRules.Parametherized=no
    rules slice --workspace ${project}/ws.db --description libb.xml LIBB.pli)
expect_text(${project}/plain/CALLER_S_Compl.pli "DCL POSTB_S ENTRY(FIXED BIN(31));" "CALL POSTB_S(N);")
run(parsed 0 parse plain/CALLER_S_Compl.pli)
string(FIND "${parsed}" "status good" good)
expect("plain/CALLER_S_Compl.pli does not parse good:\n${parsed}" NOT good EQUAL -1)

# The part of the slice written for a program the slice only calls (LIBB,
# for the slice of CALLER) whose file cannot be written: the run says so
# with the output's message naming the part's file, exits with an error and
# lists no part in the container list.
file(MAKE_DIRECTORY ${project}/partfail/LIBB_S.pli)
file(WRITE ${project}/caller.xml
     "<slice><definition><entry file=\"CALLER.pli\" row=\"4\" col=\"7\"/></definition></slice>")
run(part_failed 1 --set PLIRules.OutPath=partfail/ --set PLIRules.SliceName=S rules slice
    --workspace ${project}/ws.db --description caller.xml CALLER.pli)
string(FIND "${part_failed}" "9302 error" refused)
string(FIND "${part_failed}" "partfail/LIBB_S.pli" named)
expect("no message for the part's file:\n${part_failed}" NOT refused EQUAL -1 AND NOT named EQUAL -1)
file(READ ${project}/partfail/S_Container.cmp container)
expect("the container list names the part not written:\n${container}"
       container STREQUAL "//MODEL:.\\CALLER_S.cmp\n")

# Further sources without a clean model (parsed relaxed): one the slice only
# calls (HELP) is not needed and gives no message; a caller's (CALLER) is,
# its complement cannot be written: 19201 names it.
file(WRITE ${project}/LIBB.pli
     " POSTB: PROC(K);\n DCL K FIXED BIN(31);\n DCL HELPER ENTRY;\n K = K + 1;\n CALL HELPER;\n END POSTB;\n")
file(WRITE ${project}/HELP.pli " HELPER: PROC;\n DCL X FIXED BIN(31);\n X = ;\n END HELPER;\n")
file(WRITE ${project}/libb.xml
     "<slice><definition><entry file=\"LIBB.pli\" row=\"4\" col=\"2\"/></definition></slice>")
set(relaxed --set VAZ.RelaxedParsing=yes)
run(relaxed_verify 1 ${relaxed} verify --jobs 1 --workspace ${project}/ws.db LIBB.pli HELP.pli)
run(callee_relaxed 0 --set PLIRules.OutPath=relaxed/ --set PLIRules.SliceName=S rules slice
    --workspace ${project}/ws.db --description libb.xml LIBB.pli)
string(FIND "${callee_relaxed}" "19201" restored)
expect("a source the slice only calls gave 19201:\n${callee_relaxed}" restored EQUAL -1)
expect("no complement of CALLER" EXISTS ${project}/relaxed/CALLER_S_Compl.pli)
file(APPEND ${project}/CALLER.pli " BAD: PROC;\n M = ;\n END BAD;\n")
run(caller_verify 1 ${relaxed} verify --jobs 1 --workspace ${project}/ws.db CALLER.pli)
run(caller_relaxed 1 --set PLIRules.OutPath=relaxed2/ --set PLIRules.SliceName=S rules slice
    --workspace ${project}/ws.db --description libb.xml LIBB.pli)
string(FIND "${caller_relaxed}" "19201 error LIBB.pli:1:1 The saved program tree CALLER.pli" restored)
expect("no 19201 for the caller:\n${caller_relaxed}" NOT restored EQUAL -1)

# A call in another program that passes one storage twice (ALIASC calls
# ADD2 of ALIASL with K, K): the slice of ADD2 passes the arguments by
# reference, and the warning names that call, in ALIASC.
set(aliased ${outer_work}/aliased)
project_of_two(${aliased} ALIASL " ADD2: PROC(A, B);\n DCL (A, B) FIXED BIN(31);\n A = A + 1;\n B = B * 10;\n END ADD2;\n"
               ALIASC " ALIASC: PROC OPTIONS(MAIN);\n DCL ADD2 ENTRY(FIXED BIN(31), FIXED BIN(31));\n\
 DCL K FIXED BIN(31) INIT(1);\n CALL ADD2(K, K);\n PUT SKIP LIST(K);\n END ALIASC;\n")
set(WORK ${aliased})
run(aliased_slice 0 ${settings} rules slice --workspace ${aliased}/ws.db --description libb.xml ALIASL.pli)
string(FIND "${aliased_slice}" "19325 warning ALIASC.pli:4:7" warned)
expect("no 19325 at ALIASC's call:\n${aliased_slice}" NOT warned EQUAL -1)
expect_text(${aliased}/out/ALIASC_S_Compl.pli "CALL ADD2_S(K, K);")

# An internal procedure named like a program of the workspace (TWINI's
# BUMPV beside TWINL's outermost BUMPV, which TWINC calls): only an outermost
# entry has callers in other programs, so the slice of the internal one
# writes no complement of TWINC.
set(twins ${outer_work}/twins)
project_of_two(${twins} TWINL " BUMPV: PROC(K);\n DCL K FIXED BIN(31);\n K = K + 1;\n END BUMPV;\n"
               TWINC " TWINC: PROC OPTIONS(MAIN);\n DCL BUMPV ENTRY(FIXED BIN(31));\n\
 DCL N FIXED BIN(31) INIT(1);\n CALL BUMPV(N);\n PUT SKIP LIST(N);\n END TWINC;\n")
file(WRITE ${twins}/TWINI.pli " TWINI: PROC OPTIONS(MAIN);\n DCL G FIXED BIN(31) INIT(1);\n CALL BUMPV;\n\
 PUT SKIP LIST(G);\n BUMPV: PROC;\n G = G + 1;\n END BUMPV;\n END TWINI;\n")
file(WRITE ${twins}/twin.xml "<slice><definition><entry file=\"TWINI.pli\" row=\"5\" col=\"2\"/></definition></slice>")
set(WORK ${twins})
run(twins_verified 0 verify --jobs 1 --workspace ${twins}/ws.db TWINI.pli)
run(twins_slice 0 ${settings} rules slice --workspace ${twins}/ws.db --description twin.xml TWINI.pli)
expect("the slice of TWINI's internal BUMPV wrote a complement of TWINC" NOT EXISTS ${twins}/out/TWINC_S_Compl.pli)
file(READ ${twins}/out/S_Container.cmp container)
expect("the twins' container list reads:\n${container}"
       container STREQUAL "//MODEL:.\\TWINI_S.cmp\n//MODEL:.\\TWINI_S_Compl.cmp\n")
set(WORK ${outer_work})
