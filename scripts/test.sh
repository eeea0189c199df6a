#!/usr/bin/env bash
# The whole test suite: set up, build the optimised programs and run the
# script tests on them, then build everything under the address and
# undefined-behaviour sanitizers and run every test there but the corpus-wide
# runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

# A cold build (compiler cache off, absent or empty) precompiles each target's
# common headers, about a quarter of its compile time; a warm cache serves the
# objects of plain builds, which a precompiled header would keep it from.
pch=ON
if [[ -z ${CCACHE_DISABLE+set} ]] && command -v ccache >/dev/null &&
   (($(ccache --print-stats 2>/dev/null | awk '$1 == "files_in_cache" {print $2}') + 0 > 0)); then
  pch=OFF
fi

# First the programs as users run them, optimised: the script tests (the
# host's commands "Host.*", the workbench scenarios, the replayed fuzz
# findings) drive them end to end, and the floors check "Layout.*" reads the
# tree. The unit-test suites are built and run once, under the sanitizers
# below; building them twice cost a 2-core machine most of its time.
scripts=(-R '^(Host\.|desk_scenario_|Fuzz\.|Layout\.)')
"$root/scripts/build.sh" "$root/build/ci" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_UNIT_TESTS=OFF \
  -DZIVO_BENCHMARKS=OFF -DZIVO_PCH=$pch "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
ctest --test-dir "$root/build/ci" -j "$jobs" --output-on-failure "${scripts[@]}"

# Line tables are all a sanitizer report needs, and they build much faster
# than full debug information; the benchmarks are measured, not tested, and
# the programs only the corpus-wide runs use (checked above) are not built.
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZIVO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZIVO_BENCHMARKS=OFF -DZIVO_CORPUS_PROGRAMS=OFF -DZIVO_PCH=$pch
# Under the sanitizers each unit-test suite runs whole in one process: starting
# a sanitized process costs more than most of its tests. The script tests (the
# host's commands "Host.*", the workbench scenarios, the replayed fuzz findings)
# run through ctest as they are registered.
export ASAN_OPTIONS=detect_leaks=1
asan="$root/build/asan"
find "$asan/bin" -maxdepth 1 -type f -name '*_tests' -print0 |
  (cd "$asan/tests" && xargs -0 -P "$jobs" -I{} sh -c \
    'if "$1" --gtest_brief=1 > "$1.log" 2>&1; then echo "$(basename "$1"): passed";
     else cat "$1.log"; echo "$(basename "$1"): FAILED"; exit 1; fi' _ {})
# The corpus-wide runs (label "corpus": every fixture, the rules and
# regeneration corpora, the generated programs through every writer and rules
# run) are checked once, optimised, above: under the sanitizers each of their
# hundreds of processes spends a second loading the instrumented libraries,
# which made them three quarters of this phase on two cores. The sanitizers
# see the same code through the unit suites and the other script tests.
ctest --test-dir "$asan" -j "$jobs" --output-on-failure "${scripts[@]}" -LE corpus

