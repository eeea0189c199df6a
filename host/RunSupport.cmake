# The helpers of the host's script tests.

# run(NAME EXPECTED_RC ARGS...): zvanalyze (COMMAND) on the project WORK; its
# output in ${NAME} and its error output in ${NAME}_err, both written to
# WORK/NAME.txt; fails unless it exits with EXPECTED_RC.
function(run name rc)
  execute_process(COMMAND ${COMMAND} --project ${WORK} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code)
  file(WRITE ${WORK}/${name}.txt "${out}${err}")
  if(NOT code EQUAL ${rc})
    message(FATAL_ERROR "${name}: exit ${code}, expected ${rc}:\n${out}${err}")
  endif()
  set(${name} "${out}" PARENT_SCOPE)
  set(${name}_err "${err}" PARENT_SCOPE)
endfunction()

# expect(MESSAGE CONDITION...): fails with MESSAGE unless the condition holds.
function(expect what)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${what}")
  endif()
endfunction()

# expect_golden(TEXT GOLDEN SAVED WHAT): TEXT is written to SAVED; fails
# unless it equals the file GOLDEN.
function(expect_golden text golden saved what)
  file(WRITE ${saved} "${text}")
  file(READ ${golden} expected)
  if(NOT text STREQUAL expected)
    message(FATAL_ERROR "${what} differs from ${golden}; see ${saved}")
  endif()
endfunction()

# expect_verified_ids(FLOW XREF WHAT): every id that the flow text FLOW labels
# and that verify's cross-reference text XREF of the same source also names
# must name the same node there (one text starts the other): a later run never
# gives a node an id that verify gave another.
function(expect_verified_ids flow xref what)
  set(hex "[0-9A-F]")
  set(id8 "${hex}${hex}${hex}${hex}${hex}${hex}${hex}${hex}")
  # Texts may hold ";", which would split the lists below.
  string(REPLACE ";" "," flow "${flow}")
  string(REPLACE ";" "," xref "${xref}")
  string(REGEX MATCHALL "${id8} [A-Za-z]+ \"[^\n]*\"" labels "${flow}")
  list(REMOVE_DUPLICATES labels)
  set(checked 0)
  foreach(label IN LISTS labels)
    string(REGEX MATCH "^(${id8}) ([A-Za-z]+) \"(.*)\"$" parts "${label}")
    set(id "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_3}")
    if(CMAKE_MATCH_2 STREQUAL "unknown")
      continue()
    endif()
    if(NOT xref MATCHES "\n *[A-Z_]+ ${id} \"([^\n]*)\" at [0-9]")
      continue()
    endif()
    set(named "${CMAKE_MATCH_1}")
    # The records name a block by its name, the flow by its header; a label
    # cut short ends in "...".
    if(text MATCHES "^(.*)\\.\\.\\.$")
      set(text "${CMAKE_MATCH_1}")
    endif()
    string(FIND "${named}" "${text}" text_at)
    string(FIND "${text}" "${named}" named_at)
    set(same FALSE)
    if(text_at EQUAL 0 OR named_at EQUAL 0)
      set(same TRUE)
    endif()
    if(NOT same)
      message(FATAL_ERROR "${what}: ${id} is \"${text}\" there but \"${named}\" in verify's records")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
  if(checked EQUAL 0)
    message(FATAL_ERROR "${what}: no id shared with verify's records")
  endif()
endfunction()
