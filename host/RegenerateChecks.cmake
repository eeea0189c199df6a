# The checks of a regenerated program shared by the regeneration script tests.
# They run zvanalyze (COMMAND) in the project folder WORK on the program
# `name` (base name `base`) with the settings `program_settings`, and collect
# what fails in the caller's `mode_faults`.

# zvanalyze with the program's settings; rc and stdout in the caller's scope.
function(zvanalyze)
  set(settings --project ${WORK} --set IncludeDirectories=include)
  foreach(setting ${program_settings})
    list(APPEND settings --set ${setting})
  endforeach()
  execute_process(COMMAND ${COMMAND} ${settings} ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE code TIMEOUT 60)
  set(rc "${code}" PARENT_SCOPE)
  set(stdout "${out}${err}" PARENT_SCOPE)
endfunction()

# A fault of the current program in MODE, kept in the caller's mode_faults
# (semicolons of quoted output would split the list).
function(fault mode text)
  string(REPLACE ";" "," text "${text}")
  list(APPEND mode_faults "${mode}:${base}: ${text}")
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

# The typed tree of a program (its dump after typing) without what depends on
# the layout: ids, positions, source items, line counts and whether a keyword
# was written;
# and whether the program parsed cleanly.
function(typed_tree source)
  zvanalyze(parse --dump ${source})
  set(clean FALSE)
  if(rc EQUAL 0 AND stdout MATCHES "status good")
    set(clean TRUE)
  endif()
  set(tree "")
  if(EXISTS ${WORK}/${source}.aftercast.xml)
    file(READ ${WORK}/${source}.aftercast.xml tree)
    string(REGEX REPLACE " (ID|id|IDREF) = \"[^\"]*\"" "" tree "${tree}")
    string(REGEX REPLACE " (NodeStart|NodeEnd|start|stop)=\"[^\"]*\"" "" tree "${tree}")
    string(REGEX REPLACE "\"Coords:[^\"]*\"" "\"\"" tree "${tree}")
    string(REGEX REPLACE " (present|SourceLinesNum|startID|stopID) = \"[0-9]+\"" "" tree "${tree}")
  endif()
  set(tree "${tree}" PARENT_SCOPE)
  set(clean ${clean} PARENT_SCOPE)
  set(messages "${stdout}" PARENT_SCOPE)
endfunction()

# A program's own settings (BASE.settings beside it, one NAME=VALUE a line,
# kept in program_settings for the checks that follow) and its typed tree.
macro(program_tree name)
  get_filename_component(base ${name} NAME_WE)
  set(program_settings)
  if(EXISTS ${WORK}/${base}.settings)
    file(STRINGS ${WORK}/${base}.settings program_settings)
  endif()
  typed_tree(${name})
endmacro()

# Keeping the layout (MODE layout), the macro text as well (MODE macro), the
# include files as files of their own (MODE multi, `regenerate --multi-file`,
# what the workbench runs) or the %INCLUDE statements (MODE keepinc): the
# source under the header, and the same again from that output.
function(check_kept mode)
  set(mode_faults)
  set(writer)
  if(mode STREQUAL "macro")
    list(APPEND program_settings PreserveLegacyMacro=yes)
  elseif(mode STREQUAL "keepinc")
    list(APPEND program_settings PreserveLegacyIncludes=yes)
  elseif(mode STREQUAL "multi")
    set(writer --multi-file)
  endif()
  zvanalyze(regenerate ${writer} ${name} ${mode}1/${name})
  if(NOT rc EQUAL 0)
    fault(${mode} "regenerate exited with ${rc}: ${stdout}")
  else()
    file(READ ${WORK}/${name} source)
    file(READ ${WORK}/${mode}1/${name} first)
    # A source that is a writer's output already keeps its header.
    set(header " /* ${name} */\n /*Regenerated from the program model.*/\n")
    if(source MATCHES "^ /\\*[^\n]*\\*/\n /\\*Regenerated from the program model\\.\\*/\n")
      set(header "")
    endif()
    # A byte order mark stays the first bytes of the file, before the header.
    string(ASCII 239 187 191 byte_order_mark)
    set(mark "")
    string(FIND "${source}" "${byte_order_mark}" mark_at)
    if(mark_at EQUAL 0)
      set(mark "${byte_order_mark}")
      string(LENGTH "${byte_order_mark}" mark_length)
      string(SUBSTRING "${source}" ${mark_length} -1 source)
    endif()
    if(NOT first STREQUAL "${mark}${header}${source}")
      fault(${mode} "${mode}1/${name} is not the source under the header")
    endif()
    zvanalyze(regenerate ${writer} ${mode}1/${name} ${mode}2/${name})
    file(READ ${WORK}/${mode}2/${name} second)
    if(NOT rc EQUAL 0 OR NOT first STREQUAL second)
      fault(${mode} "regenerating ${mode}1/${name} changes it (${mode}2/${name})")
    endif()
  endif()
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

function(check_layout)
  check_kept(layout)
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

function(check_macro)
  check_kept(macro)
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

function(check_multi)
  check_kept(multi)
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

function(check_keepinc)
  check_kept(keepinc)
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

function(check_plain)
  set(mode_faults)
  typed_tree(${name})
  set(source_tree "${tree}")
  zvanalyze(regenerate --plain ${name} plain1/${name})
  if(NOT rc EQUAL 0)
    fault(plain "regenerate --plain exited with ${rc}: ${stdout}")
  else()
    typed_tree(plain1/${name})
    if(NOT clean)
      fault(plain "plain1/${name} does not parse cleanly: ${messages}")
    elseif(NOT tree STREQUAL source_tree)
      fault(plain "plain1/${name} parses to another typed tree than ${name}")
    endif()
    zvanalyze(regenerate --plain plain1/${name} plain2/${name})
    file(READ ${WORK}/plain1/${name} first)
    file(READ ${WORK}/plain2/${name} second)
    if(NOT rc EQUAL 0 OR NOT first STREQUAL second)
      fault(plain "regenerating plain1/${name} gives another text (plain2/${name})")
    endif()
  endif()
  set(mode_faults "${mode_faults}" PARENT_SCOPE)
endfunction()

