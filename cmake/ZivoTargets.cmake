# Common settings for the project's targets.

set(ZIVO_WARNINGS -Wall -Wextra -Wno-unused-parameter)

if(ZIVO_SANITIZE OR ZIVO_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The unit-test suites' own code leaves out the checks of each pointer use
  # (null, alignment, pointer overflow): they were a third of its compile time
  # and half its object code, and the suites' code is only the calls into the
  # libraries, which keep every check. The address sanitizer still checks
  # every access the suites make.
  set(ZIVO_SUITE_SANITIZE -fno-sanitize=null,alignment,pointer-overflow)
else()
  set(ZIVO_SUITE_SANITIZE "")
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
# Targets compiled alike share one header (zivo_share_precompiled_headers): a
# header per target was a sixth of a cold build's compile time.
function(zivo_precompile name)
  if(NOT ZIVO_PCH)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY ZIVO_PCH_TARGETS ${name})
  set_property(TARGET ${name} PROPERTY ZIVO_PCH_EXTRA ${ARGN})
  # GCC 12 loses the system-header mark of precompiled headers, and its flow
  # warnings below then fire on the standard library's own inlined string code
  # (known false positives); the plain builds keep them.
  target_compile_options(${name} PRIVATE "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-stringop-overflow>")
endfunction()

# The headers one precompiled header holds: the standard ones, the extra ones
# its targets named, Qt's core and widget headers where they link Qt, and the
# node classes where they link a library over the PL/I model.
function(zivo_pch_headers out extra qtCore qtWidgets nodes)
  set(headers ${ZIVO_PCH_STD} ${extra})
  if(qtCore)
    list(APPEND headers <QObject> <QString> <QStringList> <QDir> <QFileInfo>)
  endif()
  if(qtWidgets)
    list(APPEND headers <QWidget> <QAction> <QMenu>)
  endif()
  if(nodes)
    list(APPEND headers ${CMAKE_SOURCE_DIR}/VAZ/Nodes/Nodes.h)
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# The target that compiles the precompiled header of one kind of target: an
# object library of one empty file, compiled as that kind is (visibility) with
# the libraries that give the headers' include folders and definitions.
function(zivo_pch_donor donor type extra qtCore qtWidgets nodes)
  set(source ${CMAKE_BINARY_DIR}/pch/${donor}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// The precompiled header's own file.\n")
  add_library(${donor} OBJECT EXCLUDE_FROM_ALL ${source})
  target_compile_options(${donor} PRIVATE ${ZIVO_WARNINGS}
    "$<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-array-bounds;-Wno-stringop-overflow>")
  if(NOT type STREQUAL "EXECUTABLE")
    set_target_properties(${donor} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  if("<gtest/gtest.h>" IN_LIST extra)
    target_link_libraries(${donor} PRIVATE GTest::gtest)
    target_compile_options(${donor} PRIVATE ${ZIVO_SUITE_SANITIZE})
  endif()
  # Qt's targets are imported where a folder looks for them; here too.
  if(qtCore)
    find_package(Qt6 REQUIRED COMPONENTS Core)
    target_link_libraries(${donor} PRIVATE Qt6::Core)
  endif()
  if(qtWidgets OR extra MATCHES "<Q")
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    target_link_libraries(${donor} PRIVATE Qt6::Widgets)
  endif()
  if(nodes)
    target_link_libraries(${donor} PRIVATE VAZ)
  endif()
  zivo_pch_headers(headers "${extra}" ${qtCore} ${qtWidgets} ${nodes})
  target_precompile_headers(${donor} PRIVATE ${headers})
endfunction()

# Run once the whole tree is configured, when every target's libraries are
# known. GCC takes a precompiled header only where it was compiled with the
# same position independence and the same definitions of the macros it reads,
# so targets share one by kind (library or program), headers and the
# libraries that decide them; libVAZ compiles the node classes' export macros
# its own way and keeps its own. Programs are compiled -fPIC like the
# libraries: Qt's targets add it to programs that link Qt even indirectly,
# which a kind could not tell in advance.
function(zivo_share_precompiled_headers)
  get_property(targets GLOBAL PROPERTY ZIVO_PCH_TARGETS)
  set(qtCoreLibraries Qt6::Core Qt6::Test Qt6::Gui Qt6::Widgets)
  foreach(name IN LISTS targets)
    get_target_property(type ${name} TYPE)
    get_target_property(extra ${name} ZIVO_PCH_EXTRA)
    if(NOT extra)
      set(extra "")
    endif()
    get_target_property(libs ${name} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    set(qtCore OFF)
    foreach(lib IN LISTS qtCoreLibraries)
      if(lib IN_LIST libs)
        set(qtCore ON)
      endif()
    endforeach()
    set(qtWidgets OFF)
    if(Qt6::Widgets IN_LIST libs)
      set(qtWidgets ON)
    endif()
    set(nodes OFF)
    foreach(lib IN LISTS ZIVO_PCH_NODE_LIBRARIES)
      if(lib IN_LIST libs)
        set(nodes ON)
      endif()
    endforeach()
    if(name STREQUAL "VAZ")
      zivo_pch_headers(headers "${extra}" ${qtCore} ${qtWidgets} ON)
      target_precompile_headers(VAZ PRIVATE ${headers})
      continue()
    endif()
    if(NOT type STREQUAL "EXECUTABLE")
      set(type LIBRARY)
    endif()
    string(MAKE_C_IDENTIFIER "zivo_pch_${type}_${extra}_${qtCore}_${qtWidgets}_${nodes}" donor)
    string(TOLOWER ${donor} donor)
    if(NOT TARGET ${donor})
      zivo_pch_donor(${donor} ${type} "${extra}" ${qtCore} ${qtWidgets} ${nodes})
    endif()
    if(type STREQUAL "EXECUTABLE")
      target_compile_options(${name} PRIVATE -fPIC)
    endif()
    target_precompile_headers(${name} REUSE_FROM ${donor})
  endforeach()
endfunction()

# Start-up of the shared libraries and the host: optimised hash tables (-O1),
# relative relocations packed (DT_RELR, read by glibc 2.36 and later), and
# code and read-only data in one segment (two mappings per object instead of
# four: fewer mmap calls and page faults at load).
set(ZIVO_LINK_STARTUP -Wl,-O1 -Wl,--hash-style=gnu -Wl,-z,pack-relative-relocs -Wl,-z,noseparate-code)

# zivo_shipped_library(NAME): the shared library NAME is shipped; the test
# Libraries.EveryShippedLibraryLoadsIntoAnyProcess opens each by dlopen.
function(zivo_shipped_library name)
  set_property(GLOBAL APPEND PROPERTY ZIVO_SHIPPED_LIBRARIES ${name})
endfunction()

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
  zivo_shipped_library(${name})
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
  target_compile_options(${name} PRIVATE ${ZIVO_WARNINGS} ${ZIVO_SUITE_SANITIZE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  zivo_precompile(${name} <gtest/gtest.h>)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    ZIVO_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ZIVO_DATA_DIR="${CMAKE_SOURCE_DIR}/data")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()
