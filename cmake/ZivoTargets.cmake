# Common settings for the project's targets.

set(ZIVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(ZIVO_SANITIZE OR ZIVO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZIVO_FUZZ)
  # Coverage for libFuzzer in every library; the fuzzer's main comes only
  # with the fuzz targets. Under clang the sanitizer runtimes live in the
  # executable, so the libraries keep undefined references to them.
  add_compile_options(-fsanitize=fuzzer-no-link)
  set(ZIVO_NO_UNDEFINED "")
else()
  set(ZIVO_NO_UNDEFINED -Wl,--no-undefined)
endif()

# Cold builds (CI without a compiler cache) precompile, per target, the
# headers most of its files parse: the standard library, the test framework in
# the suites, Qt's core and widgets where the target links them, and the node
# classes in the targets over the PL/I model. Parsing them was most of a
# small file's compile. Off by default: the compiler cache cannot reuse
# objects built against a precompiled header of another build folder.
option(ZIVO_PCH "Precompile the common headers of each target" OFF)
set(ZIVO_PCH_STD <algorithm> <array> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view>
    <unordered_map> <unordered_set> <utility> <vector>)
# Targets that link one of these parse the node classes in most files.
set(ZIVO_PCH_NODE_LIBRARIES VAZ PliEval PliFlow RAROrer PLIRules PLIBind DIDAzivo PliParse)

# zivo_precompile(NAME [HEADERS...]): the precompiled header of one target.
function(zivo_precompile name)
  if(NOT ZIVO_PCH)
    return()
  endif()
  set(libs "$<TARGET_PROPERTY:${name},LINK_LIBRARIES>")
  set(qtCore "$<OR:$<IN_LIST:Qt6::Core,${libs}>,$<IN_LIST:Qt6::Test,${libs}>,$<IN_LIST:Qt6::Gui,${libs}>,$<IN_LIST:Qt6::Widgets,${libs}>>")
  set(qtWidgets "$<IN_LIST:Qt6::Widgets,${libs}>")
  set(nodes "$<OR:$<STREQUAL:${name},VAZ>")
  foreach(lib ${ZIVO_PCH_NODE_LIBRARIES})
    string(APPEND nodes ",$<IN_LIST:${lib},${libs}>")
  endforeach()
  string(APPEND nodes ">")
  # GCC 12 loses the system-header mark of precompiled headers, and its flow
  # warnings below then fire on the standard library's own inlined string code
  # (known false positives); the plain builds keep them.
  target_compile_options(${name} PRIVATE "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-stringop-overflow>")
  target_precompile_headers(${name} PRIVATE ${ZIVO_PCH_STD} ${ARGN}
    "$<${qtCore}:<QObject$<ANGLE-R>;<QString$<ANGLE-R>;<QStringList$<ANGLE-R>;<QDir$<ANGLE-R>;<QFileInfo$<ANGLE-R>>"
    "$<${qtWidgets}:<QWidget$<ANGLE-R>;<QAction$<ANGLE-R>;<QMenu$<ANGLE-R>>"
    "$<${nodes}:${CMAKE_SOURCE_DIR}/VAZ/Nodes/Nodes.h>")
endfunction()

# Start-up of the shared libraries and the host: optimised hash tables (-O1),
# relative relocations packed (DT_RELR, read by glibc 2.36 and later), and
# code and read-only data in one segment (two mappings per object instead of
# four: fewer mmap calls and page faults at load).
set(ZIVO_LINK_STARTUP -Wl,-O1 -Wl,--hash-style=gnu -Wl,-z,pack-relative-relocs -Wl,-z,noseparate-code)

# zivo_library(NAME SOURCES... [DEPS ...] [PRIVATE_DEPS ...])
# A shared library with hidden visibility. Its export macro NAME_API is defined
# while the library itself is compiled. A dynamic list written before each link
# (cmake/DataSymbolList.cmake) binds its own exported functions (GetDllVersion,
# GetConfiguration), virtual tables and type information to itself; exported
# variables stay interposable, so a program that copies one (copy relocation)
# and the library see the same object.
function(zivo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${name} PRIVATE ${upper}_BUILD)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${name} PRIVATE ${ZIVO_WARNINGS})
  zivo_precompile(${name})
  set(dataSymbols ${CMAKE_CURRENT_BINARY_DIR}/${name}.data-symbols)
  add_custom_command(TARGET ${name} PRE_LINK
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUT=${dataSymbols} "-DOBJECTS=$<TARGET_OBJECTS:${name}>"
            -P ${CMAKE_SOURCE_DIR}/cmake/DataSymbolList.cmake
    VERBATIM)
  target_link_options(${name} PRIVATE -Wl,--dynamic-list=${dataSymbols} ${ZIVO_NO_UNDEFINED} ${ZIVO_LINK_STARTUP})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_PRIVATE_DEPS)
    target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
endfunction()

# zivo_test(NAME SOURCES... DEPS ... [LABELS ...])
function(zivo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(NOT ZIVO_UNIT_TESTS)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  # Suites of the libraries fail a test on an internal check it did not expect.
  if(ARG_DEPS)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/FailedChecksFailTests.cpp)
  endif()
  target_compile_options(${name} PRIVATE ${ZIVO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  zivo_precompile(${name} <gtest/gtest.h>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZIVO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ZIVO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
