# Test of `zvanalyze rules dce` on the TARIFF and ZONES samples: after verify
# and deadcode, dce writes TARIFF without its dead internal procedures and
# ZONES without ZONE_AUDIT, which nobody calls, both parsing good, with the
# entries and the calls between them suffixed alike; a container list with
# one //MODEL: line per written model (not repeated by a second run) and a
# SLICE "DCE" record. With LeaveExterns every program is a root: ZONES,
# whose only dead part is an outermost procedure, gets 19250 and no output.
# The outputs stay in WORK; the goldens are in EXPECTED.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(sample TARIFF ZONES)
  file(COPY_FILE ${SAMPLES}/${sample}.pli ${WORK}/${sample}.pli)
endforeach()
set(workspace ${WORK}/ws.db)

include(${CMAKE_CURRENT_LIST_DIR}/RunSupport.cmake)

# golden(FILE GOLDEN): the file in WORK equals the golden.
function(golden file name)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${file} ${EXPECTED}/${name} RESULT_VARIABLE differs)
  if(differs)
    file(READ ${WORK}/${file} text)
    message(FATAL_ERROR "${file} differs from ${EXPECTED}/${name}:\n${text}")
  endif()
endfunction()

run(verify 0 verify --jobs 1 --workspace ${workspace} TARIFF.pli ZONES.pli)
run(deadcode 0 rules deadcode --workspace ${workspace} TARIFF.pli)

set(settings --set PLIRules.OutPath=out/ --set PLIRules.SliceName=DCE)
run(dce 0 ${settings} rules dce --workspace ${workspace})
expect("dce printed:\n${dce}" dce STREQUAL "return code 0\n")
golden(out/TARIFF_DCE.pli TARIFF_DCE.pli)
golden(out/ZONES_DCE.pli ZONES_DCE.pli)
golden(out/DCE_Container.cmp DCE_Container.cmp)
foreach(program TARIFF_DCE ZONES_DCE)
  run(parsed 0 parse out/${program}.pli)
  string(FIND "${parsed}" "status good" good)
  expect("${program} does not parse good:\n${parsed}" NOT good EQUAL -1)
  file(STRINGS ${WORK}/out/${program}.cmp lines)
  expect("the component list of ${program} is ${lines}" lines STREQUAL "//SOURCE:VAZ,${program}.pli")
endforeach()
run(query 0 query --workspace ${workspace})
foreach(line "object SLICE#1 \"DCE\" [workspace:dce]" "Components = \"out/DCE_Container.cmp\"")
  string(FIND "${query}" "${line}" at)
  expect("no ${line} in the workspace:\n${query}" NOT at EQUAL -1)
endforeach()

# Run again: the container lists each model once.
run(again 0 ${settings} rules dce --workspace ${workspace})
golden(out/DCE_Container.cmp DCE_Container.cmp)

# Every program a root: only TARIFF, with its listed dead code, is written.
run(externs 0 --set PLIRules.OutPath=ext/ --set PLIRules.SliceName=DCE --set PLIRules.LeaveExterns=yes
    rules dce --workspace ${workspace})
expect("dce with LeaveExterns printed:\n${externs}" externs MATCHES
       "^19250 information -:1:1 The program of ZONES\\.pli [^\n]*\nreturn code 0\n$")
expect("ZONES was written with LeaveExterns" NOT EXISTS ${WORK}/ext/ZONES_DCE.pli)
file(STRINGS ${WORK}/ext/DCE_Container.cmp models)
expect("the container lists ${models}" models STREQUAL "//MODEL:.\\TARIFF_DCE.cmp")
file(READ ${WORK}/ext/TARIFF_DCE.pli tariff)
expect("TARIFF calls ZONE_FEE by a new name though ZONES was not written:\n${tariff}" tariff MATCHES "CALL ZONE_FEE;")

# A mode over the workspace takes no source.
run(refused 2 rules dce --workspace ${workspace} TARIFF.pli)

# Programs reached only through entry values stay: MAINP assigns HOOK_A to an
# entry variable, passes HOOK_B to a sort routine and names HOOK_C in an
# INITIAL; HOOKS.pli also defines HOOK_X, which nothing names. The model of
# HOOKS is written without HOOK_X only, and MAINP still parses good.
file(WRITE ${WORK}/MAINP.pli [=[
 MAINP: PROCEDURE OPTIONS(MAIN);
    DECLARE (HOOK_A, HOOK_B, HOOK_C, SORTIT) ENTRY EXTERNAL;
    DECLARE EV ENTRY VARIABLE;
    DECLARE EI ENTRY VARIABLE INITIAL(HOOK_C);
    EV = HOOK_A;
    CALL EV;
    CALL SORTIT(HOOK_B);
    CALL EI;
 END MAINP;
]=])
file(WRITE ${WORK}/HOOKS.pli [=[
 HOOK_A: PROCEDURE; DISPLAY('A'); END HOOK_A;
 HOOK_B: PROCEDURE; DISPLAY('B'); END HOOK_B;
 HOOK_C: PROCEDURE; DISPLAY('C'); END HOOK_C;
 HOOK_X: PROCEDURE; DISPLAY('X'); END HOOK_X;
]=])
set(values ${WORK}/values.db)
run(verify_values 0 verify --jobs 1 --workspace ${values} MAINP.pli HOOKS.pli)
run(dce_values 0 --set PLIRules.OutPath=values/ --set PLIRules.SliceName=DCE rules dce --workspace ${values})
file(READ ${WORK}/values/HOOKS_DCE.pli hooks)
foreach(kept A B C)
  string(FIND "${hooks}" "DISPLAY('${kept}')" at)
  expect("HOOK_${kept}, reached through an entry value, was removed:\n${hooks}" NOT at EQUAL -1)
endforeach()
string(FIND "${hooks}" "DISPLAY('X')" at)
expect("HOOK_X, which nothing names, is still there:\n${hooks}" at EQUAL -1)
foreach(program values/HOOKS_DCE values/MAINP_DCE)
  if(EXISTS ${WORK}/${program}.pli)
    run(parsed 0 parse ${program}.pli)
    string(FIND "${parsed}" "status good" good)
    expect("${program} does not parse good:\n${parsed}" NOT good EQUAL -1)
  endif()
endforeach()
