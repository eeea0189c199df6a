# The rules corpus: every PL/I program of the test fixtures (FIXTURES,
# searched recursively) that parses cleanly, each folder a project of its own
# (NAME.settings beside a program gives its settings), goes through the rules
# runs of `zvanalyze rules`:
#  - generate: the output parses with no message its source did not give, and
#    its plain regeneration equals the source's (it means the same program);
#  - deadcode, then dce over the folder's workspace;
#  - specialize with no values, and with a value on a variable the program
#    assigns (NAME.points beside it, lines of "ROW COL VALUE", names the
#    points; else the declaration of the first variable an assignment
#    targets gets a value);
#  - slice of every procedure;
# and every program these runs write parses with no message its source did
# not give. The shapes of SHAPES (a folder of the fixtures) have further
# checks, one table per kind of fault below. Every fault is listed before the
# test fails; the files stay in WORK for a look.

cmake_policy(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RulesSupport.cmake)

# Stand for the characters of a source line that lists treat apart.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
string(ASCII 4 backslash)

# Known failures, as RUN:FOLDER/OUTPUT (the output's path under the folder's
# project), each with its reason; an entry that passes fails the test, so the
# list cannot go stale.
set(known_failures
  # generate writes through the include-keeping writer, which writes what the
  # preprocessor made where %-statements steer the program (documented; the
  # macro-keeping writer writes slices only).
  "givesback:host/corpus/gen/MACROS/MACROS.pli"
)

set(word "[A-Za-z0-9_#@$]")
set(faults)
set(passed_known)


# The messages (their numbers) and the status of each program parsed in one
# run of `parse PROGRAM...` (with the folder's settings): messages_<key> and
# status_<key> in the caller's scope, the key made from the program's path.
# A run of one program names none.
macro(parse_all dir)
  set(parsed ${ARGN})
  foreach(each ${parsed})
    string(MAKE_C_IDENTIFIER "${each}" key)
    unset(status_${key})
    set(messages_${key} "")
  endforeach()
  zv(${dir} ${settings} parse ${parsed})
  string(REPLACE "\n" ";" parse_lines "${out}")
  list(GET parsed 0 current)
  string(MAKE_C_IDENTIFIER "${current}" key)
  set(messages_${key} "")
  foreach(line ${parse_lines})
    if(line MATCHES "^source (.*)$")
      set(current "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${current}" key)
      set(messages_${key} "")
    elseif(line MATCHES "^([0-9]+) (information|warning|error|severe|critical) ")
      list(APPEND messages_${key} ${CMAKE_MATCH_1})
    elseif(line MATCHES "^status (.*)$")
      set(status_${key} "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endmacro()

# The procedures of each program as "LINE:COLUMN" (from `parse --info`), in
# procedures_<key>; the assignments in assignments_<key>.
macro(statements_all dir)
  set(parsed ${ARGN})
  foreach(each ${parsed})
    string(MAKE_C_IDENTIFIER "${each}" key)
    set(procedures_${key} "")
    set(assignments_${key} "")
  endforeach()
  zv(${dir} ${settings} parse --info ${parsed})
  string(REPLACE "\n" ";" info_lines "${out}")
  list(GET parsed 0 current)
  foreach(line ${info_lines})
    if(line MATCHES "^source (.*)$")
      set(current "${CMAKE_MATCH_1}")
    endif()
    string(MAKE_C_IDENTIFIER "${current}" key)
    if(line MATCHES "^([0-9]+:[0-9]+) pliProcedure ")
      list(APPEND procedures_${key} ${CMAKE_MATCH_1})
    elseif(line MATCHES "^([0-9]+:[0-9]+) pliAssignment ")
      list(APPEND assignments_${key} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endmacro()

# The source's lines (";", "[", "]" and "\\" as placeholders), in lines_<key>.
function(source_lines dir name key)
  file(READ ${dir}/${name} text)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "[" "${open_bracket}" text "${text}")
  string(REPLACE "]" "${close_bracket}" text "${text}")
  string(REPLACE "\\" "${backslash}" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(lines_${key} "${text}" PARENT_SCOPE)
endfunction()

# A point on the declaration of the first variable an unqualified assignment
# targets, as "ROW COL VALUE" (the value: the assignment's literal source, or
# 1); empty when none is found.
function(derived_point key result)
  set(${result} "" PARENT_SCOPE)
  foreach(at ${assignments_${key}})
    string(REPLACE ":" ";" at "${at}")
    list(GET at 0 row)
    list(GET at 1 col)
    math(EXPR index "${row} - 1")
    math(EXPR from "${col} - 1")
    list(GET lines_${key} ${index} line)
    string(SUBSTRING "${line}" ${from} -1 rest)
    if(NOT rest MATCHES "^(${word}+) *= *([^${semicolon}]*)${semicolon}")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(value "${CMAKE_MATCH_2}")
    if(NOT value MATCHES "^('[^'\"]*'|[0-9]+)$")
      set(value 1)
    endif()
    set(row 0)
    foreach(declaring IN LISTS lines_${key})
      math(EXPR row "${row} + 1")
      string(TOUPPER "${declaring}" upper)
      if(NOT upper MATCHES "(^|[^A-Z])(DCL|DECLARE)[ (]" AND NOT upper MATCHES "^ +[0-9]+ +${word}")
        continue()
      endif()
      # A member by its level number, else the name declared.
      set(before "")
      if(declaring MATCHES "^(.*[^A-Za-z0-9_#@$])[0-9]+ +${name}([^A-Za-z0-9_#@$]|$)")
        string(LENGTH "${CMAKE_MATCH_1}" before)
      elseif(declaring MATCHES "^(.*[^A-Za-z0-9_#@$])${name}([^A-Za-z0-9_#@$]|$)")
        string(LENGTH "${CMAKE_MATCH_1}" before)
      endif()
      if(NOT before STREQUAL "")
        math(EXPR column "${before} + 1")
        set(${result} "${row} ${column} ${value}" PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
endfunction()

# A specialization description of points "ROW COL VALUE" of the file `name`.
function(write_points path name)
  set(items "")
  foreach(point ${ARGN})
    string(REPLACE " " ";" parts "${point}")
    list(GET parts 0 row)
    list(GET parts 1 col)
    list(GET parts 2 value)
    string(APPEND items "<item><dataitem file=\"${name}\" row=\"${row}\" col=\"${col}\"/>"
                        "<values><value><literal value=\"${value}\"/></value></values></item>")
  endforeach()
  file(WRITE ${path} "<slice><definition><points>${items}</points></definition></slice>\n")
endfunction()

# An output is checked against its program: no new message, a known failure
# recorded with its reason aside.
function(check_output dir run output source_key)
  string(MAKE_C_IDENTIFIER "${output}" key)
  set(new "")
  foreach(number ${messages_${key}})
    if(NOT number IN_LIST messages_${source_key})
      list(APPEND new ${number})
    endif()
  endforeach()
  set(entry "${run}:${folder}/${output}")
  set(failed FALSE)
  if(NOT DEFINED status_${key})
    set(failed TRUE)
    set(why "it does not parse")
  elseif(new)
    set(failed TRUE)
    set(why "new messages ${new}")
  endif()
  if(entry IN_LIST known_failures)
    if(NOT failed)
      list(APPEND passed_known "${entry}")
      set(passed_known "${passed_known}" PARENT_SCOPE)
    endif()
  elseif(failed)
    fault("${entry}: ${why} (${dir}/${output})")
    set(faults "${faults}" PARENT_SCOPE)
  endif()
endfunction()

# text_past_header(PATH RESULT): the file's text past a writer's header (its
# two comment lines), "<BOM>" in front where the file starts with a byte
# order mark (the header follows it).
function(text_past_header path result)
  file(READ ${path} mark LIMIT 3 HEX)
  set(offset 0)
  if(mark STREQUAL "efbbbf")
    set(offset 3)
  endif()
  file(READ ${path} text OFFSET ${offset})
  string(REGEX REPLACE "^ /\\*[^\n]*\\*/\n /\\*Regenerated from the program model\\.\\*/\n" "" text "${text}")
  if(offset)
    set(text "<BOM>${text}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# gives_back(SOURCE OUTPUT RESULT): whether the rules output OUTPUT is the
# program SOURCE past the writer's header (which replaces a header the
# source starts with).
function(gives_back source output result)
  set(${result} FALSE PARENT_SCOPE)
  if(EXISTS ${output})
    text_past_header(${source} before)
    text_past_header(${output} after)
    if(before STREQUAL after)
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK})
file(GLOB_RECURSE sources RELATIVE ${FIXTURES} ${FIXTURES}/*.pli)
set(folders)
foreach(path ${sources})
  get_filename_component(folder ${path} DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()
list(REMOVE_DUPLICATES folders)
list(SORT folders)

set(checked 0)
set(all_outputs)
foreach(folder ${folders})
  string(MAKE_C_IDENTIFIER "${folder}" slot)
  set(dir ${WORK}/${slot})
  copy_project_folder(${FIXTURES}/${folder} ${dir})
  parse_all(${dir} ${names})
  set(clean)
  foreach(name ${names})
    string(MAKE_C_IDENTIFIER "${name}" key)
    if(status_${key} STREQUAL "good")
      list(APPEND clean ${name})
    endif()
  endforeach()
  if(NOT clean)
    continue()
  endif()
  list(LENGTH clean count)
  math(EXPR checked "${checked} + ${count}")
  statements_all(${dir} ${clean})
  set(ws --workspace ${dir}/ws.db)
  zv(${dir} ${settings} verify --jobs 1 ${ws} ${clean})
  if(NOT rc EQUAL 0)
    fault("${folder}: verify exited with ${rc}: ${out}")
    continue()
  endif()

  # Every run's outputs, as RUN OUTPUT SOURCE-KEY triples.
  set(outputs)
  foreach(name ${clean})
    get_filename_component(base ${name} NAME_WLE)
    string(MAKE_C_IDENTIFIER "${name}" key)
    zv(${dir} ${settings} --set PLIRules.OutPath=gen/${base}/ --set PLIRules.SliceName=${base} rules generate ${ws} ${name})
    list(APPEND outputs "generate|gen/${base}/${base}.pli|${key}")
    # Specialization with the program's own points, or one derived.
    source_lines(${dir} ${name} ${key})
    set(points)
    if(EXISTS ${dir}/${base}.points)
      file(STRINGS ${dir}/${base}.points points)
    else()
      derived_point(${key} point)
      set(points ${point})
    endif()
    write_points(${dir}/${base}.values.xml ${name} ${points})
    zv(${dir} ${settings} --set PLIRules.OutPath=valued/ --set PLIRules.SliceName=V rules specialize ${ws}
       --description ${base}.values.xml ${name})
    if(points AND NOT out MATCHES "Found!")
      fault("specialize:${folder}/${name}: the point ${points} names no node")
    endif()
    # Slices, one for each procedure.
    foreach(at ${procedures_${key}})
      string(REPLACE ":" ";" at "${at}")
      list(GET at 0 row)
      list(GET at 1 col)
      set(slice sl/${base}_${row}_${col})
      file(WRITE ${dir}/${base}_${row}_${col}.slice.xml
           "<slice><definition><entry file=\"${name}\" row=\"${row}\" col=\"${col}\"/></definition></slice>\n")
      zv(${dir} ${settings} --set PLIRules.OutPath=${slice}/ --set PLIRules.SliceName=S rules slice ${ws}
         --description ${base}_${row}_${col}.slice.xml ${name})
    endforeach()
  endforeach()
  file(WRITE ${dir}/none.xml "<slice><definition><points></points></definition></slice>\n")
  zv(${dir} ${settings} --set PLIRules.OutPath=spec/ --set PLIRules.SliceName=S rules specialize ${ws}
     --description none.xml ${clean})
  zv(${dir} ${settings} rules deadcode ${ws} ${clean})
  zv(${dir} ${settings} --set PLIRules.OutPath=dce/ --set PLIRules.SliceName=DCE rules dce ${ws})

  # The programs written, each with the program it comes from (the longest
  # name it starts with).
  file(GLOB_RECURSE written RELATIVE ${dir} ${dir}/spec/*.pli ${dir}/valued/*.pli ${dir}/dce/*.pli ${dir}/sl/*.pli)
  foreach(output ${written})
    get_filename_component(leaf ${output} NAME)
    string(REGEX MATCH "^[a-z]+" run "${output}")
    output_owner("${leaf}" owner ${clean})
    # A slice's output named after no program comes from the sliced one; a
    # further program's complement is named after its own program.
    if(owner STREQUAL "" AND output MATCHES "^sl/([^/]+)_[0-9]+_[0-9]+/")
      set(owner ${CMAKE_MATCH_1})
    endif()
    string(MAKE_C_IDENTIFIER "${owner}.pli" key)
    list(APPEND outputs "${run}|${output}|${key}")
  endforeach()
  set(files)
  foreach(triple ${outputs})
    string(REPLACE "|" ";" triple "${triple}")
    list(GET triple 1 output)
    list(APPEND files ${output})
  endforeach()
  parse_all(${dir} ${files})
  foreach(triple ${outputs})
    string(REPLACE "|" ";" triple "${triple}")
    list(GET triple 0 run)
    list(GET triple 1 output)
    list(GET triple 2 key)
    check_output(${dir} ${run} ${output} ${key})
    list(APPEND all_outputs "${folder}/${output}")
  endforeach()

  # The generated program means what its source meant: the same plain text.
  file(MAKE_DIRECTORY ${dir}/plain-source ${dir}/plain-gen)
  foreach(name ${clean})
    get_filename_component(base ${name} NAME_WLE)
    zv(${dir} ${settings} regenerate --plain ${name} plain-source/${name})
    zv(${dir} ${settings} regenerate --plain gen/${base}/${base}.pli plain-gen/${name})
    file(READ ${dir}/plain-source/${name} before)
    set(after "")
    if(EXISTS ${dir}/plain-gen/${name})
      file(READ ${dir}/plain-gen/${name} after)
    endif()
    if(NOT before STREQUAL after)
      set(entry "equivalent:${folder}/gen/${base}/${base}.pli")
      if(entry IN_LIST known_failures)
        continue()
      endif()
      fault("${entry}: its plain text differs from the source's (${dir}/plain-gen/${name})")
    elseif("equivalent:${folder}/gen/${base}/${base}.pli" IN_LIST known_failures)
      list(APPEND passed_known "equivalent:${folder}/gen/${base}/${base}.pli")
    endif()
  endforeach()
  # generate changes nothing: past the writer's header its output is the
  # source (parser-made groups, a PUT of several EDIT pairs among them,
  # come back as written after the model's save and restore).
  foreach(name ${clean})
    get_filename_component(base ${name} NAME_WLE)
    gives_back(${dir}/${name} ${dir}/gen/${base}/${base}.pli same)
    set(entry "givesback:${folder}/gen/${base}/${base}.pli")
    if(entry IN_LIST known_failures)
      if(same)
        list(APPEND passed_known "${entry}")
      endif()
    elseif(NOT same)
      fault("${entry}: generate did not give the source back past its header (${dir}/gen/${base}/${base}.pli)")
    endif()
  endforeach()
  if(folder STREQUAL SHAPES)
    set(shapes_dir ${dir})
  endif()
endforeach()

# ------------------------------------------------------------ the shapes
# Rows of the tables below known to fail, as "PATH SIGN TEXT", each with its
# reason; a row that passes fails the test.
set(known_rows)

# Each table: a file of the shapes' project (a pattern: all its files), a
# text that must (+) or must not (-) be in it, runs of blanks and line ends
# read as one blank.
function(expect_texts table)
  set(rows ${ARGN})
  list(LENGTH rows count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 3)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET rows ${i} path)
    list(GET rows ${j} sign)
    list(GET rows ${k} text)
    file(GLOB files ${shapes_dir}/${path})
    set(content "")
    foreach(each ${files})
      file(READ ${each} one)
      string(APPEND content "${one}")
    endforeach()
    string(REGEX REPLACE "[ \n]+" " " content "${content}")
    string(FIND "${content}" "${text}" at)
    set(failure "")
    if(NOT files)
      set(failure "no ${path}")
    elseif(sign STREQUAL "+" AND at EQUAL -1)
      set(failure "no \"${text}\" in ${path}")
    elseif(sign STREQUAL "-" AND NOT at EQUAL -1)
      set(failure "\"${text}\" in ${path}")
    endif()
    if("${path} ${sign} ${text}" IN_LIST known_rows)
      if(failure STREQUAL "")
        fault("${table}: ${path} ${sign} ${text} passes now: remove it from the known rows")
      endif()
    elseif(NOT failure STREQUAL "")
      fault("${table}: ${failure}")
    endif()
  endforeach()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

if(NOT shapes_dir)
  fault("the shapes folder ${SHAPES} was not checked")
else()
  # Slices pass what the sliced procedure uses, argument by parameter.
  expect_texts("BASED globals"
    sl/BASEDG_13_2/BASEDG_S_Compl.pli - "P_S_Compl = REC;"
    sl/BASEDG_13_2/BASEDG_S.pli + "TOTAL")
  # No local copy of what cannot be copied.
  expect_texts("files, EXTERNAL and \"*\" extents"
    sl/STAREXT_14_2/STAREXT_S_Compl.pli - "OUTF_S_Compl = OUTF;"
    sl/STAREXT_14_2/STAREXT_S_Compl.pli - "PARM_S_Compl CHARACTER (*)"
    sl/STAREXT_14_2/STAREXT_S_Compl.pli - ") EXTERNAL,")
  # Two calls of the sliced function in one statement run one after the other.
  expect_texts("calls sharing a statement"
    sl/TWOCALLS_5_2/TWOCALLS_S_Compl.pli + "INPUT_PARAMETERS_S_Compl. N_S_Compl = 10"
    sl/TWOCALLS_5_2/TWOCALLS_S_Compl.pli + "PUT SKIP LIST (RESULT_S_Compl_1, RESULT_S_Compl_2)"
    sl/TWOCALLS_5_2/TWOCALLS_S_Compl.pli + "INPUT_PARAMETERS_S_Compl. N_S_Compl = A;")
  # A program renamed beside an inner procedure of its own name.
  expect_texts("inner procedures named as the program"
    spec/SAMENAME_S.pli + "END SAMENAME_S;")
  # A caller of the sliced external procedure calls the slice.
  expect_texts("callers of a sliced external procedure"
    "sl/LIBB_5_2/*.pli" + "CALL POSTB_S")
  # A multiple assignment keeps its written form where specialization
  # folded it or pruned the IF around it, and in a THEN or ELSE the slice's
  # group around it is written.
  expect_texts("multiple assignments"
    spec/MULTASGN_S.pli + "M, N = TWICE(W)"
    spec/MULTASGN_S.pli + "M, N = TWICE(N)"
    spec/MULTASGN_S.pli - "_1"
    sl/MULTASGN_14_2/MULTASGN_S_Compl.pli + "IF K = 0 THEN DO"
    sl/MULTASGN_14_2/MULTASGN_S_Compl.pli + "M, N = RESULT_S_Compl_1"
    sl/MULTASGN_14_2/MULTASGN_S_Compl.pli + "ELSE DO")
  # The slice declares the program's BUILTINs its procedures use, only those.
  expect_texts("BUILTIN declarations"
    sl/BUILTINS_10_2/BUILTINS_S.pli + "DECLARE SUBSTR BUILTIN;"
    sl/BUILTINS_10_2/BUILTINS_S.pli + "DECLARE INDEX BUILTIN;"
    sl/BUILTINS_14_2/BUILTINS_S.pli + "DECLARE LENGTH BUILTIN;"
    sl/BUILTINS_14_2/BUILTINS_S.pli - "SUBSTR")
  # A global passed to the procedure that uses it goes by reference.
  expect_texts("a global passed as an argument"
    sl/ALIASARG_9_2/ALIASARG_S_Compl.pli + "CALL BUMP_S(G, G);"
    sl/ALIASARG_9_2/ALIASARG_S.pli + "Parameter structures = no")
  # A program calling a procedure the complement renames is written too.
  expect_texts("callers of a complement's procedures"
    sl/RELAYS_8_2/RELAYM_S_Compl.pli + "CALL RELAY_S_Compl(4);")
  # Pruning keeps what a group does before it tests WHILE.
  expect_texts("iterations with WHILE"
    spec/WHILEDO_S.pli + "I = 1;"
    spec/WHILEDO_S.pli + "DO J = 1, 2 WHILE('0'B);"
    spec/WHILEDO_S.pli - "NEVER")
  # Writes through another name of the storage keep both branches.
  expect_texts("overlays"
    valued/OVERLAY_V.pli + "X[3:9] = 'A'"
    valued/OVERLAY_V.pli + "'NOT A'"
    valued/OVERLAY_V.pli + "'NOT UA'")
  # Options lines first, in column 1, in every output of the program.
  foreach(output ${all_outputs})
    if(NOT output MATCHES "^${SHAPES}/(.*PROCS[^/]*\\.pli)$")
      continue()
    endif()
    set(path "${CMAKE_MATCH_1}")
    file(READ ${shapes_dir}/${path} content)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" content "${content}")
    string(REGEX REPLACE "^[ \n]+" "" content "${content}")
    if(NOT content MATCHES "^\\*PROCESS MARGINS\\(2,72\\);\n%PROCESS LIMITS\\(EXTNAME\\(8\\)\\);\n")
      fault("options lines: ${path} does not start with them in column 1")
    endif()
  endforeach()
  # Words written in another order stay apart; comments stay.
  expect_texts("reordered attributes"
    dce/RENAMED_DCE.pli + "SUBW_DCE ENTRY"
    dce/RENAMED_DCE.pli - "FIXEDBIN"
    dce/RENAMED_DCE.pli - "VARCHAR"
    dce/RENAMED_DCE.pli + "FEED_DCE/*c*/ENTRY")
  # A renamed package: its END renamed with it, its options as written.
  expect_texts("packages"
    spec/PKGOPTS_S.pli + "PK4_S: PACKAGE EXPORTS(*) OPTIONS(NOCHARGRAPHIC) ORDER;"
    spec/PKGOPTS_S.pli + "END PK4_S;")
  # A statement folded in a member is written into the member, which is
  # written beside the output; the includer holds none of it.
  expect_texts("members with folded statements"
    "spec/FOLDMEM*.inc" + "FOLDSUM = 2 + 1;"
    spec/FOLDINC_S.pli + "%INCLUDE FOLDMEM"
    spec/FOLDINC_S.pli - "FOLDSUM =")
  # A folded name that starts a continuation line: both lines stay, with
  # their sequence numbers.
  expect_texts("continuation lines"
    spec/CONTFOLD_S.pli + "S = 2 + 00040000 1 * 3")
  # GENERIC descriptors as written.
  expect_texts("generic descriptors"
    gen/GENFILE/GENFILE.pli - "FIXED (5)"
    spec/GENFILE_S.pli - "FIXED (5)"
    plain-gen/GENFILE.pli + "GF When (FIXED)")
  # A file variable an internal procedure assigns resolves its decision.
  zv(${shapes_dir} rules resolve --workspace ${shapes_dir}/ws.db GENFILE.pli)
  zv(${shapes_dir} query --workspace ${shapes_dir}/ws.db)
  if(NOT out MATCHES "ResolvesToDataPort DECISION#[0-9]+ \"GENFILE\\.[0-9.]+\" -> DATAPORT#[0-9]+ \"GENFILE\\.INF\"")
    fault("file variables: the READ of GENFILE is not resolved to INF")
  endif()
endif()

message(STATUS "${checked} clean programs checked")
if(checked EQUAL 0)
  fault("no program of ${FIXTURES} parses cleanly")
endif()
finish_run("rules corpus" "passes now")
