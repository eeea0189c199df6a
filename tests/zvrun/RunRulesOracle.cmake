# The rules oracle: every rules output runs like its source. For every clean
# program of the fixtures (FIXTURES, each folder a project of its own, NAME.settings
# beside a program giving its settings) and COUNT programs of the oracle's
# generator from SEED (GENERATE writes them; environment ZIVO_GEN_SEED and
# ZIVO_GEN_COUNT choose others), the source is run with zvrun (RUN), then each
# program written by `zvanalyze rules` (COMMAND): generate, specialize with no
# values (its callers calling the renamed entries), a slice of every procedure
# (the slice and its complement run together, with the folder's other
# programs where no output stands for them) and, in a copy of the folder of
# its own, dce after deadcode (whose marks would refuse the slices of the
# procedures it marks); every run must print what the source's run printed. A
# program zvrun cannot run (outside its subset, or past its budget) is
# skipped and counted.
# Every rules run's exit code and messages are read: a run that exits with
# an error or writes nothing is refused, counted apart by message and never
# run (its source does not stand in for it); one that writes nothing and
# says nothing is a fault. In the generated programs a refused slice is
# counted apart when each of its messages is a refusal of the slicer
# (slicer_refusal below), else it is a fault; in the fixtures every refusal
# but those listed in expected_refusals is a fault; dce of a program without
# dead code (19250) is counted apart.
# A row cannot pass without testing something: the source run fails it when
# no procedure of its own file runs (zvrun's exit 4: a file read as one
# comment, or another file's main procedure in its place) or when it prints
# nothing (no PUT reached: both sides would print nothing alike), and so
# does a program without a procedure to slice; the slice of a procedure the
# source's run never calls tests nothing, and so does a slice whose program
# never runs in its output's run; an output whose parse gives a message its
# source's did not is a fault. Every program of the folder ROWS
# (of the fixtures; the rules corpus) is a row made for the oracle: one that
# does not parse clean is a fault too (it would be no row at all).
# Every fault is listed before the test fails, with the seed or folder, the
# run, the procedure and both texts; the files stay in WORK.
# FACTS ON adds the programs of the hazards of the parameter-structure
# form's facts (zvslicegen --facts, folders facts/F<k>), HAZARDS OFF leaves
# out the established hazard programs.

cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../../host/RulesSupport.cmake)

# Known failures, as "RUN:FOLDER/PROGRAM", a slice as "slice:FOLDER/sl/PROGRAM_LINE_COLUMN"
# (FOLDER the fixture folder or generated/G<seed>; LINE and COLUMN those of
# the sliced procedure), each with its reason; an entry that passes fails the test, and so
# does one no run names, so the list cannot go stale.
set(known_failures
)

# The refusals of the fixtures' rows, as "RUN:FOLDER/PROGRAM NUMBERS" (a
# slice as above), each with its reason: every other refusal of a fixture
# is a fault (its row is made to be written and run), and so is an entry
# whose run is not refused with those numbers.
set(expected_refusals
  "slice:host/rules-corpus/sl/CALLRET_8_2 19314: its call sits where its value cannot be computed in front"
  "slice:host/rules-corpus/sl/ENTRYVAL_15_2 19315: the entry is passed as a value while the slice gives it parameters"
  "slice:host/rules-corpus/sl/PARMREAD_12_2 19314: a parameter that is the global the function changes, read before it"
  "slice:host/rules-corpus/sl/ENTGLOB_13_2 19315: ADDTEN's entry is passed as a value"
  "slice:host/rules-corpus/sl/SHADOW_8_2 19322: N would mean a local of the caller in the slice of OUTER"
  "slice:host/rules-corpus/sl/SHADOW_13_2 19322: N would mean another declaration in the slice of BUMP"
  "slice:host/rules-corpus/sl/SHADOW_19_2 19322: L would mean another declaration in the slice of ADDL"
  "slice:host/rules-corpus/sl/STATCNT_8_2 19326: TICK, called by both programs, keeps STATIC state"
  "slice:host/rules-corpus/sl/OTHADD_11_2 19314: OTHCALL, another program, calls OTHTWICE before OTHNEXT in one statement"
  "slice:host/rules-corpus/sl/ARGREAD_8_2 19314: the statement reads K before NEXTK writes it through its parameter"
  "slice:host/rules-corpus/sl/DCLCALL_16_2 19332: NEXTGV is called in declarations, where no call can be rewritten"
  "slice:host/rules-corpus/sl/ENTPASS_14_2 19315: ADDTENP's entry is passed as a value"
  "slice:host/rules-corpus/sl/MEMBGLOB_13_2 19322: the caller's member S.G would take the argument G added for ADDTWO"
  "slice:host/rules-corpus/sl/ONLEAVE_15_2 19313: GETOUT leaves by a GO TO to a label of its container"
  "slice:host/rules-corpus/sl/CALLMEM_7_2 19333: the globals BUMPG passes would be added to a call an include member holds"
)

# Procedures of the fixtures' rows that no call reaches by design, as
# "slice:FOLDER/sl/PROGRAM_LINE_COLUMN: reason": they are dce's rows (its
# output, the program without them, runs and is compared), and their slice
# could test nothing. Each is listed apart, never taken and never counted
# as alike; an entry whose procedure a run calls is stale and fails.
set(dead_code_rows
  "slice:host/rules-corpus/sl/FEED_4_2: FEEDX is dead code, so that dce writes FEED_DCE and RENAMED_DCE"
  "slice:host/rules-corpus/sl/SUBW_5_2: SUBWX is dead code, so that dce writes SUBW_DCE and RENAMED_DCE"
)
set(dead_code_entries)
foreach(row ${dead_code_rows})
  string(REGEX REPLACE ": .*$" "" entry "${row}")
  list(APPEND dead_code_entries "${entry}")
endforeach()

# A slice refusal of a generated program counts apart when each of its
# messages is the slicer's refusal of a procedure it cannot slice soundly
# (the 193xx messages of error severity, docs/decisions/structure-slicing.md:
# a GO TO out of the procedure, a condition of the parameter-structure form
# that fails, ...), but not 19301 and 19304: a slice position that holds no
# procedure and a procedure removed as dead code are faults of the run.
function(slicer_refusal numbers severities result)
  set(refusal TRUE)
  foreach(number ${numbers})
    if(NOT number MATCHES "^193[0-9][0-9]$" OR number MATCHES "^1930[14]$"
       OR NOT "${number}:error" IN_LIST severities)
      set(refusal FALSE)
    endif()
  endforeach()
  set(${result} ${refusal} PARENT_SCOPE)
endfunction()

# The expected refusals without their reasons, "RUN:FOLDER/PROGRAM NUMBERS".
set(expected_refusals_runs)
foreach(row ${expected_refusals})
  string(REGEX REPLACE ":[^:]*$" "" run_and_numbers "${row}")
  list(APPEND expected_refusals_runs "${run_and_numbers}")
endforeach()
set(refused_as_expected)

set(faults)
set(idle)
set(passed_known)
set(skipped)
set(compared 0)
set(alike 0)
set(runs 0)
set(refusals)
set(refused_numbers)
set(ran_entries)
set(taken_folders)

# tests_nothing(TEXT): a program or slice that tests nothing. In a row of
# the oracle (the folder ROWS, the generated and hazard programs) it is a
# fault; another fixture (a golden or a parse fixture of another test, which
# is not the oracle's to change) is counted apart and listed, never as alike.
function(tests_nothing text)
  if((root STREQUAL FIXTURES AND DEFINED ROWS AND label STREQUAL ROWS) OR label MATCHES "^(generated|hazards|facts)/")
    fault("${text}")
    set(faults "${faults}" PARENT_SCOPE)
  else()
    list(APPEND idle "${text}")
    set(idle "${idle}" PARENT_SCOPE)
  endif()
endfunction()

# run(DIR FILE...): zvrun in the project DIR, the first `own` files (1 when
# unset) the program the run is for; ran (exit code), printed, why
# (its message), parse_numbers (the numbers of the files' parse messages, each
# once) and called (the procedures that ran, "FILE LINE:COLUMN") in the
# caller's scope.
function(run dir)
  if(NOT own)
    set(own 1)
  endif()
  execute_process(COMMAND ${RUN} --project ${dir} ${settings} --messages --calls --own ${own} ${ARGN}
                  OUTPUT_VARIABLE o ERROR_VARIABLE e
                  RESULT_VARIABLE code TIMEOUT 120)
  string(REGEX MATCHALL "called [^\n]* [0-9]+:[0-9]+ [0-9]+\n" lines "${e}")
  set(procedures)
  foreach(line ${lines})
    string(REGEX MATCH "^called ([^\n]*) ([0-9]+:[0-9]+) [0-9]+" found "${line}")
    list(APPEND procedures "${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
  endforeach()
  string(REGEX REPLACE "(^|\n)called [^\n]* [0-9]+:[0-9]+ [0-9]+" "" e "${e}")
  set(called "${procedures}" PARENT_SCOPE)
  string(REGEX MATCHALL "message [0-9]+ [^\n]*\n" lines "${e}")
  set(numbers)
  foreach(line ${lines})
    string(REGEX MATCH "^message ([0-9]+)" found "${line}")
    list(APPEND numbers ${CMAKE_MATCH_1})
  endforeach()
  list(REMOVE_DUPLICATES numbers)
  string(REGEX REPLACE "(^|\n)message [0-9]+ [^\n]*" "" e "${e}")
  set(ran "${code}" PARENT_SCOPE)
  set(printed "${o}" PARENT_SCOPE)
  set(why "${e}" PARENT_SCOPE)
  set(parse_numbers "${numbers}" PARENT_SCOPE)
endfunction()

# The message numbers of a rules run's output `out` that say why it wrote
# nothing: those of severity error or worse, else every one; and each
# number with its severity ("19313:error") in `severities`.
function(refusal_messages result severities)
  string(REGEX MATCHALL "(^|\n)[0-9]+ [a-z]+ " lines "${out}")
  set(errors)
  set(all)
  set(pairs)
  foreach(line ${lines})
    string(STRIP "${line}" line)
    string(REGEX MATCH "^([0-9]+) ([a-z]+)" found "${line}")
    list(APPEND all ${CMAKE_MATCH_1})
    list(APPEND pairs "${CMAKE_MATCH_1}:${CMAKE_MATCH_2}")
    if(NOT CMAKE_MATCH_2 MATCHES "^(warning|info|information)$")
      list(APPEND errors ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT errors)
    set(errors ${all})
  endif()
  list(REMOVE_DUPLICATES errors)
  set(${result} "${errors}" PARENT_SCOPE)
  set(${severities} "${pairs}" PARENT_SCOPE)
endfunction()

# rules_wrote(ENTRY WROTE_SOMETHING): after a rules run (rc, out): whether it
# ran and wrote its programs (`wrote` in the caller's scope). One that exited
# with an error or wrote nothing is a refusal, counted by message. A refusal
# without a message is a fault; so is, in a generated program, a refused
# slice whose messages are not all the slicer's refusals, and in a fixture a
# refusal expected_refusals does not list; dce's 19250 is no fault.
macro(rules_wrote entry written)
  math(EXPR runs "${runs} + 1")
  list(APPEND ran_entries "${entry}")
  set(wrote TRUE)
  if(NOT rc EQUAL 0 OR NOT ${written})
    set(wrote FALSE)
    refusal_messages(numbers severities)
    string(REGEX MATCHALL "(^|\n)[0-9]+ [a-z]+ [^\n]*" said "${out}")
    string(REPLACE ";" " |" said "${said}")
    string(REPLACE "\n" " " said "${said}")
    if(NOT numbers)
      fault("${entry}: exited with ${rc} and wrote nothing without a message saying why")
      set(numbers "exit${rc}")
    endif()
    string(REPLACE ";" " " shown_numbers "${numbers}")
    list(APPEND refusals "${entry} (exit ${rc}): ${shown_numbers}:${said}")
    foreach(number ${numbers})
      list(APPEND refused_numbers ${number})
    endforeach()
    set(accepted FALSE)
    if("${entry}" MATCHES "^dce:" AND numbers STREQUAL "19250")
      set(accepted TRUE)
    elseif(label MATCHES "^(generated|hazards|facts)/" AND "${entry}" MATCHES "^slice:")
      slicer_refusal("${numbers}" "${severities}" accepted)
    elseif("${entry} ${shown_numbers}" IN_LIST expected_refusals_runs)
      set(accepted TRUE)
      list(APPEND refused_as_expected "${entry} ${shown_numbers}")
    endif()
    if(NOT accepted AND NOT "${entry}" IN_LIST known_failures AND NOT numbers MATCHES "^exit")
      if(label MATCHES "^(generated|hazards|facts)/")
        fault("${entry}: refused with ${shown_numbers}, not a refusal of the slicer:${said}")
      else()
        fault("${entry}: refused with ${shown_numbers}, a row made to be written and run:${said}")
      endif()
    endif()
  endif()
endmacro()

# written_if(CONDITION...): `written` TRUE when the condition holds.
macro(written_if)
  if(${ARGN})
    set(written TRUE)
  else()
    set(written FALSE)
  endif()
endmacro()

# The files that stand for the folder's programs in an output folder: each
# program's outputs (names starting with its base name and "_", its complement
# first), else the program itself; the program `first` leads, then the
# program whose main procedure calls it (lead_KEY). In a slice (`slice`
# TRUE) a program other than `first` with no complement among its outputs
# stays beside them: what was written of it is the part of it the slice
# reaches, renamed, and the procedures the slice does not reach are still
# its own. `own` in the caller's scope: how many files stand for `first`.
function(stand_ins dir folder first slice result)
  set(files)
  set(order ${first} ${lead_${key}} ${clean})
  list(REMOVE_DUPLICATES order)
  file(GLOB written RELATIVE ${dir} ${dir}/${folder}/*.pli)
  foreach(name ${order})
    get_filename_component(base ${name} NAME_WLE)
    set(mine)
    foreach(output ${written})
      get_filename_component(leaf ${output} NAME_WLE)
      output_owner("${leaf}" owner ${clean})
      if(owner STREQUAL base)
        if(leaf MATCHES "_Compl$")
          list(PREPEND mine ${output})
        else()
          list(APPEND mine ${output})
        endif()
      endif()
    endforeach()
    if(NOT mine)
      set(mine ${name})
    elseif(slice AND NOT name STREQUAL first AND NOT mine MATCHES "_Compl\\.pli(;|$)")
      list(APPEND mine ${name})
    endif()
    if(name STREQUAL first)
      list(LENGTH mine count)
      set(own ${count} PARENT_SCOPE)
    endif()
    list(APPEND files ${mine})
  endforeach()
  set(${result} ${files} PARENT_SCOPE)
endfunction()

# Runs the stand-ins of an output folder and compares with the source's run.
# With `alone`, the program's own output (generate, specialize: each program
# is written on its own, its callees keeping their names) stands in for it
# beside the other sources.
function(compare dir folder run_name name what alone)
  set(own 1)
  set(slice FALSE)
  if(alone)
    set(files ${alone} ${lead_${key}} ${clean})
    list(REMOVE_ITEM files ${name})
    list(REMOVE_DUPLICATES files)
  else()
    if(run_name STREQUAL "slice")
      set(slice TRUE)
    endif()
    stand_ins(${dir} ${folder} ${name} ${slice} files)
  endif()
  # A slice by its folder (one a procedure), another run by the program.
  set(entry "${run_name}:${label}/${name}")
  if(run_name STREQUAL "slice")
    set(entry "${run_name}:${label}/${folder}")
  endif()
  # Specialization gives the program's entries the suffix (P becomes P_S):
  # its callers run as if they called the new names.
  set(renamed)
  if(run_name STREQUAL "specialize")
    set(renamed --renamed _S)
  endif()
  run(${dir} ${renamed} ${files})
  # The slice's own program (the sliced program's outputs other than its
  # complement) must run: an output run that never enters it tests nothing.
  if(slice AND ran EQUAL 0)
    list(SUBLIST files 0 ${own} mine)
    list(FILTER mine EXCLUDE REGEX "_Compl\\.pli$")
    set(slice_ran FALSE)
    foreach(file ${mine})
      if("${called}" MATCHES "(^|;)${file} ")
        set(slice_ran TRUE)
      endif()
    endforeach()
    if(mine AND NOT slice_ran)
      string(REPLACE ";" " " shown "${mine}")
      fault("${entry}: the row tests nothing: no procedure of the slice (${shown}) runs in its output's run")
    endif()
  endif()
  set(failed FALSE)
  if(NOT ran EQUAL 0 OR NOT printed STREQUAL expected_${key})
    set(failed TRUE)
  endif()
  set(new_messages ${parse_numbers})
  if(parse_numbers_${key})
    list(REMOVE_ITEM new_messages ${parse_numbers_${key}})
  endif()
  # A known failure stands for every fault of its output: it passes only
  # once the output runs alike with no new message.
  set(known FALSE)
  if(entry IN_LIST known_failures)
    set(known TRUE)
  endif()
  if(new_messages AND NOT known)
    string(REPLACE ";" " " new_messages "${new_messages}")
    fault("${entry}: ${what} of ${label}/${name} has messages its source has not: ${new_messages}")
  endif()
  string(REPLACE ";" "," why "${why}")
  string(REPLACE ";" "," printed "${printed}")
  if(NOT failed)
    math(EXPR n "${alike} + 1")
    set(alike ${n} PARENT_SCOPE)
  endif()
  if(known)
    if(NOT failed AND NOT new_messages)
      list(APPEND passed_known "${entry}")
      set(passed_known "${passed_known}" PARENT_SCOPE)
    endif()
  elseif(failed)
    string(REPLACE ";" " " shown "${files}")
    fault("${entry}: ${what} of ${label}/${name} does not run like its source (zvrun exit ${ran} ${why})\n"
          "  files: ${dir}: ${shown}\n  source printed:\n${expected_${key}}\n  output printed:\n${printed}")
  endif()
  math(EXPR n "${compared} + 1")
  set(compared ${n} PARENT_SCOPE)
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
if(DEFINED ENV{ZIVO_GEN_SEED})
  set(SEED $ENV{ZIVO_GEN_SEED})
endif()
if(DEFINED ENV{ZIVO_GEN_COUNT})
  set(COUNT $ENV{ZIVO_GEN_COUNT})
endif()
execute_process(COMMAND ${GENERATE} ${SEED} ${COUNT} ${WORK}/sources/generated RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the generator failed (${code})")
endif()
# The hazard programs (HAZARDS OFF leaves them out).
if(NOT DEFINED HAZARDS OR HAZARDS)
  execute_process(COMMAND ${GENERATE} --hazards ${WORK}/sources/hazards RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the hazard generator failed (${code})")
  endif()
endif()
file(GLOB_RECURSE sources RELATIVE ${FIXTURES} ${FIXTURES}/*.pli)
set(folders)
# A folder named "include" holds include members, not programs.
foreach(path ${sources})
  get_filename_component(folder ${path} DIRECTORY)
  if(NOT folder MATCHES "(^|/)include$")
    list(APPEND folders "${FIXTURES}|${folder}")
  endif()
endforeach()
# The hazard programs of the facts (FACTS ON adds them).
if(FACTS)
  execute_process(COMMAND ${GENERATE} --facts ${WORK}/sources/facts RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "the facts' hazard generator failed (${code})")
  endif()
endif()
file(GLOB generated RELATIVE ${WORK}/sources ${WORK}/sources/generated/* ${WORK}/sources/hazards/*
     ${WORK}/sources/facts/*)
foreach(folder ${generated})
  list(APPEND folders "${WORK}/sources|${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)

foreach(pair ${folders})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 root)
  list(GET pair 1 label)
  list(APPEND taken_folders "${label}")
  string(MAKE_C_IDENTIFIER "${label}" slot)
  set(dir ${WORK}/${slot})
  copy_project_folder(${root}/${label} ${dir})
  # The clean programs: status good and no message of error severity.
  set(clean)
  zv(${dir} ${settings} parse ${names})
  string(REPLACE "\n" ";" lines "${out}")
  list(GET names 0 current)
  foreach(line ${lines})
    if(line MATCHES "^source (.*)$")
      set(current "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^status good$")
      list(APPEND clean ${current})
    endif()
  endforeach()
  if(DEFINED ROWS AND root STREQUAL FIXTURES AND label STREQUAL ROWS)
    foreach(name ${names})
      if(NOT name IN_LIST clean)
        fault("${label}/${name}: a row of the oracle that does not parse clean (status good, no error)")
      endif()
    endforeach()
  endif()
  if(NOT clean)
    continue()
  endif()
  # The source runs; the programs zvrun runs go through the rules.
  set(runnable)
  foreach(name ${clean})
    string(MAKE_C_IDENTIFIER "${slot}_${name}" key)
    set(others ${clean})
    list(REMOVE_ITEM others ${name})
    set(own 1)
    run(${dir} ${name} ${others})
    # A program without a main procedure runs under the first program of
    # the folder whose run ends and calls into it, which then leads its
    # runs; without one, the first lead whose run calls into it says why.
    if(ran EQUAL 4)
      set(first_found)
      foreach(lead ${others})
        set(rest ${others})
        list(REMOVE_ITEM rest ${lead})
        run(${dir} ${name} ${lead} ${rest})
        if(ran EQUAL 0)
          set(lead_${key} ${lead})
          break()
        elseif(NOT ran EQUAL 4 AND NOT first_found)
          set(first_found ${lead})
          set(first_ran ${ran})
          set(first_why "${why}")
        endif()
      endforeach()
      if(NOT ran EQUAL 0 AND first_found)
        set(ran ${first_ran})
        set(why "${first_why}")
      endif()
    endif()
    string(STRIP "${printed}" shown)
    if(ran EQUAL 0 AND shown STREQUAL "")
      tests_nothing("${label}/${name}: the row tests nothing: its run prints nothing (no PUT reached)")
    elseif(ran EQUAL 0)
      set(expected_${key} "${printed}")
      set(parse_numbers_${key} ${parse_numbers})
      set(called_${key} "${called}")
      list(APPEND runnable ${name})
    elseif(ran EQUAL 4)
      string(STRIP "${why}" why)
      fault("${label}/${name}: the row tests nothing: ${why}")
    else()
      string(STRIP "${why}" why)
      string(REPLACE ";" "," why "${why}")
      list(APPEND skipped "${label}/${name} (exit ${ran}: ${why})")
    endif()
  endforeach()
  if(NOT runnable)
    continue()
  endif()
  set(ws --workspace ${dir}/ws.db)
  zv(${dir} ${settings} verify --jobs 1 ${ws} ${clean})
  if(NOT rc EQUAL 0)
    fault("${label}: verify exited with ${rc}: ${out}")
    continue()
  endif()
  file(WRITE ${dir}/none.xml "<slice><definition><points></points></definition></slice>\n")
  zv(${dir} ${settings} --set PLIRules.OutPath=spec/ --set PLIRules.SliceName=S rules specialize ${ws}
     --description none.xml ${clean})
  set(specialized_rc ${rc})
  set(specialized_out "${out}")
  # deadcode marks the dead internal procedures in the models, which dce
  # then leaves out of what it writes, and which a slice then refuses
  # (19304): it runs in a copy of the folder with a workspace of its own.
  set(dce_dir ${dir}_dce)
  copy_project_folder(${root}/${label} ${dce_dir})
  set(dce_ws --workspace ${dce_dir}/ws.db)
  zv(${dce_dir} ${settings} verify --jobs 1 ${dce_ws} ${clean})
  zv(${dce_dir} ${settings} rules deadcode ${dce_ws} ${clean})
  zv(${dce_dir} ${settings} --set PLIRules.OutPath=dce/ --set PLIRules.SliceName=DCE rules dce ${dce_ws})
  set(dce_rc ${rc})
  set(dce_out "${out}")
  zv(${dir} ${settings} parse --info ${runnable})
  string(REPLACE "\n" ";" info "${out}")
  list(GET runnable 0 current)
  foreach(line ${info})
    if(line MATCHES "^source (.*)$")
      set(current "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^([0-9]+):([0-9]+) pliProcedure ")
      string(MAKE_C_IDENTIFIER "${slot}_${current}" at)
      list(APPEND procedures_${at} "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}")
    endif()
  endforeach()
  foreach(name ${runnable})
    get_filename_component(base ${name} NAME_WLE)
    string(MAKE_C_IDENTIFIER "${slot}_${name}" key)
    zv(${dir} ${settings} --set PLIRules.OutPath=gen/${base}/ --set PLIRules.SliceName=${base} rules generate ${ws} ${name})
    written_if(EXISTS ${dir}/gen/${base}/${base}.pli)
    rules_wrote("generate:${label}/${name}" ${written})
    if(wrote)
      compare(${dir} gen/${base} generate ${name} "the generated program" gen/${base}/${base}.pli)
    endif()
    set(rc ${specialized_rc})
    set(out "${specialized_out}")
    written_if(EXISTS ${dir}/spec/${base}_S.pli)
    rules_wrote("specialize:${label}/${name}" ${written})
    if(wrote)
      compare(${dir} spec specialize ${name} "the specialized program" spec/${base}_S.pli)
    endif()
    # dce writes the programs it removed something from; 19250 names one it
    # left as it was.
    set(rc ${dce_rc})
    set(out "${dce_out}")
    set(written TRUE)
    if(out MATCHES "(^|\n)19250 [a-z]+ [^\n]*${base}")
      set(written FALSE)
      set(out "${CMAKE_MATCH_0}")
    endif()
    rules_wrote("dce:${label}/${name}" ${written})
    if(wrote)
      compare(${dce_dir} dce dce ${name} "the program without dead code" "")
    endif()
    string(MAKE_C_IDENTIFIER "${slot}_${name}" at)
    if(NOT procedures_${at})
      fault("${label}/${name}: no procedure to slice: the row takes no slice")
    endif()
    foreach(procedure ${procedures_${at}})
      string(REPLACE "_" ";" rowcol "${procedure}")
      list(GET rowcol 0 row)
      list(GET rowcol 1 col)
      # The slice of a procedure the source's run never calls compares
      # nothing of it: it is not taken.
      set(slice_entry "slice:${label}/sl/${base}_${procedure}")
      if(slice_entry IN_LIST dead_code_entries)
        if("${name} ${row}:${col}" IN_LIST called_${key})
          fault("${slice_entry} is listed as dead code, but the run calls it: remove it from the dead code rows")
        else()
          list(APPEND idle "${slice_entry}: dead code of a dce row, not sliced")
          continue()
        endif()
      endif()
      if(NOT "${name} ${row}:${col}" IN_LIST called_${key})
        tests_nothing("slice:${label}/sl/${base}_${procedure}: the row tests nothing: the run never calls the "
                      "procedure at ${row}:${col}")
        continue()
      endif()
      file(WRITE ${dir}/${base}_${procedure}.slice.xml
           "<slice><definition><entry file=\"${name}\" row=\"${row}\" col=\"${col}\"/></definition></slice>\n")
      zv(${dir} ${settings} --set PLIRules.OutPath=sl/${base}_${procedure}/ --set PLIRules.SliceName=S rules slice
         ${ws} --description ${base}_${procedure}.slice.xml ${name})
      file(GLOB slice_written ${dir}/sl/${base}_${procedure}/*.pli)
      written_if(slice_written)
      rules_wrote("slice:${label}/sl/${base}_${procedure}" ${written})
      if(wrote)
        compare(${dir} sl/${base}_${procedure} slice ${name} "the slice of the procedure at ${row}:${col}" "")
      endif()
    endforeach()
  endforeach()
endforeach()

# An expected refusal that did not come is stale: its row now slices, or
# refuses with other messages.
foreach(row ${expected_refusals_runs})
  if(NOT row IN_LIST refused_as_expected)
    fault("${row} is an expected refusal no run gave: remove it from the expected refusals")
  endif()
endforeach()
# A known failure that no run names any more (the generator or a fixture
# changed) is stale too; one of a folder this run did not take (other
# seeds, other fixtures) is not looked at.
foreach(entry ${known_failures})
  string(REGEX REPLACE "^[a-z]+:" "" folder "${entry}")
  string(REGEX REPLACE "/sl/[^/]+$" "" folder "${folder}")
  string(REGEX REPLACE "/[^/]+\\.pli$" "" folder "${folder}")
  if(folder IN_LIST taken_folders AND NOT entry IN_LIST ran_entries)
    fault("${entry} is a known failure no run names: remove it from the known failures")
  endif()
endforeach()
list(LENGTH idle idle_count)
message(STATUS "${idle_count} programs and slices that test nothing, not rows of the oracle (fixtures of other tests, dead code of dce rows):")
foreach(each ${idle})
  message(STATUS "  ${each}")
endforeach()
list(LENGTH skipped skipped_count)
list(LENGTH refusals refused_count)
message(STATUS "${runs} rules runs; ${compared} outputs run and compared, ${alike} alike; "
               "refused: ${refused_count}, by message:")
set(distinct ${refused_numbers})
if(distinct)
  list(REMOVE_DUPLICATES distinct)
  list(SORT distinct)
endif()
foreach(number ${distinct})
  set(times 0)
  foreach(each ${refused_numbers})
    if(each STREQUAL number)
      math(EXPR times "${times} + 1")
    endif()
  endforeach()
  message(STATUS "  ${number}: ${times}")
endforeach()
foreach(each ${refusals})
  message(STATUS "  refused ${each}")
endforeach()
message(STATUS "${skipped_count} programs skipped:")
foreach(each ${skipped})
  message(STATUS "  skipped ${each}")
endforeach()
if(compared EQUAL 0)
  fault("no output was run")
endif()
finish_run("rules oracle" "runs like its source now")
