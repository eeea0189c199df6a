# Writes the dynamic list of a shared library: every data symbol its objects
# define, but virtual tables and type information (_ZTV, _ZTI, _ZTS).
#   cmake -DNM=nm -DOUT=file "-DOBJECTS=a.o;b.o" -P DataSymbolList.cmake
# Listed symbols stay interposable, so that a program copying an exported
# variable and the library share it; the rest (functions, vtables, type
# information) bind inside the library and need no symbol look-up at load.
# A precompiled header (ZIVO_PCH) is listed among the objects; it holds no code.
list(FILTER OBJECTS EXCLUDE REGEX "\\.gch$")
execute_process(COMMAND ${NM} -g --defined-only ${OBJECTS}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on the objects of ${OUT}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(list "{\n  zivo_no_such_symbol;\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]* [BDGRSVu] (.+)$")
    set(symbol "${CMAKE_MATCH_1}")
    if(NOT symbol MATCHES "^_ZT[VIS]")
      string(APPEND list "  ${symbol};\n")
    endif()
  endif()
endforeach()
string(APPEND list "};\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT "${old}" STREQUAL "${list}")
  file(WRITE "${OUT}" "${list}")
endif()
