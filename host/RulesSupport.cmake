# What the rules script tests share.

# zv(DIR ARGS...): zvanalyze in the project DIR; rc and out in the caller's scope.
function(zv dir)
  execute_process(COMMAND ${COMMAND} --project ${dir} ${ARGN} OUTPUT_VARIABLE o ERROR_VARIABLE e
                  RESULT_VARIABLE code TIMEOUT 120)
  set(rc "${code}" PARENT_SCOPE)
  string(REPLACE ";" "," o "${o}${e}")
  set(out "${o}" PARENT_SCOPE)
endfunction()

# fault(TEXT...): one more fault in the caller's `faults`, its texts joined.
function(fault)
  string(CONCAT text ${ARGV})
  string(REPLACE ";" "," text "${text}")
  list(APPEND faults "${text}")
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

# finish_run(TITLE PASSES_NOW): one fault for each known failure that passes
# now (`passed_known`), then the run fails with every fault under TITLE.
macro(finish_run title passes_now)
  foreach(entry ${passed_known})
    fault("${entry} ${passes_now}: remove it from the known failures")
  endforeach()
  if(faults)
    string(REPLACE ";" "\n" report "${faults}")
    message(FATAL_ERROR "${title} (${WORK}):\n${report}")
  endif()
endmacro()

# output_owner(LEAF RESULT PROGRAM...): the program an output's file name
# LEAF comes from, the longest base name of the PROGRAMs it starts with
# (followed by "_"); empty when none.
function(output_owner leaf result)
  set(owner "")
  foreach(program ${ARGN})
    get_filename_component(base ${program} NAME_WLE)
    string(LENGTH "${base}" length)
    string(LENGTH "${owner}" best)
    string(FIND "${leaf}" "${base}_" at)
    if(at EQUAL 0 AND length GREATER best)
      set(owner ${base})
    endif()
  endforeach()
  set(${result} "${owner}" PARENT_SCOPE)
endfunction()

# The project folder of a rules script test: copy_project_folder(FROM DIR)
# copies the folder FROM to DIR and sets, in the caller's scope, `names` (its
# PL/I programs, sorted) and `settings` (the --set options of their
# NAME.settings files, and the include folders: a member beside its program
# is found there; the outputs, written in folders below, find it through the
# project folder).
macro(copy_project_folder from dir)
  file(COPY ${from}/ DESTINATION ${dir})
  file(GLOB names RELATIVE ${dir} ${dir}/*.pli)
  list(SORT names)
  set(settings)
  foreach(name ${names})
    get_filename_component(base ${name} NAME_WLE)
    if(EXISTS ${dir}/${base}.settings)
      file(STRINGS ${dir}/${base}.settings lines)
      foreach(setting ${lines})
        list(APPEND settings --set ${setting})
      endforeach()
    endif()
  endforeach()
  list(APPEND settings --set IncludeDirectories=include,.)
endmacro()
