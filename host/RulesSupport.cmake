# What the rules script tests share.

# zv(DIR ARGS...): zvanalyze in the project DIR; rc and out in the caller's scope.
function(zv dir)
  execute_process(COMMAND ${COMMAND} --project ${dir} ${ARGN} OUTPUT_VARIABLE o ERROR_VARIABLE e
                  RESULT_VARIABLE code TIMEOUT 120)
  set(rc "${code}" PARENT_SCOPE)
  string(REPLACE ";" "," o "${o}${e}")
  set(out "${o}" PARENT_SCOPE)
endfunction()

# fault(TEXT): one more fault in the caller's `faults`.
function(fault text)
  string(REPLACE ";" "," text "${text}")
  list(APPEND faults "${text}")
  set(faults "${faults}" PARENT_SCOPE)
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
