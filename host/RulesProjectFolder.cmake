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
