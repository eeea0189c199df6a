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

# First the command-line programs as users run them, optimised: the script
# tests drive them end to end (the host's commands "Host.*", with the
# corpus-wide runs; the replayed fuzz findings "Fuzz.*"), and "Layout.*" and
# "Scripts.*" check the tree and its scripts. The unit-test suites and the
# workbench are built once, under the sanitizers below, where they and the
# workbench's scenarios run: building them twice cost a 2-core machine most of
# its time. Two kinds of host-suite test run here too, each starting the host
# hundreds of times, the most costly tests under the sanitizers: the verifies
# killed at every step, with two workspaces and other verifies at work beside
# them (the sanitizers see that verify code through the rest of the suite and
# the killed-verify scenario), and every writer shape regenerated twice
# through the host (the sanitizers see those writers on those shapes in the
# parser suite's shape rows).
optimised_only='HostVerifyState.*:RegenerateShapes.UntouchedProgramsComeBackByteForByte'
"$root/scripts/build.sh" "$root/build/ci" --target zivo_command_line_programs --target host_tests \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_UNIT_TESTS=OFF \
  -DZIVO_BENCHMARKS=OFF -DZIVO_PCH=$pch "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
ctest --test-dir "$root/build/ci" -j "$jobs" --output-on-failure -R '^(Host\.|Fuzz\.|Layout\.|Scripts\.)'
(cd "$root/build/ci/tests" && "$root/build/ci/bin/host_tests" --gtest_brief=1 --gtest_filter="$optimised_only")

# Line tables are all a sanitizer report needs, and they build much faster
# than full debug information; the benchmarks are measured, not tested, and
# the programs only the corpus-wide runs use (checked above) are not built.
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZIVO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZIVO_BENCHMARKS=OFF -DZIVO_CORPUS_PROGRAMS=OFF -DZIVO_PCH=$pch
# Under the sanitizers each unit-test suite runs whole in one process: starting
# a sanitized process costs more than most of its tests. The host's suite
# starts the host hundreds of times and takes longest, so it runs first, in
# twice as many parts as there are cores (gtest's sharding splits its tests
# between them), and the other suites fill the cores around it.
export ASAN_OPTIONS=detect_leaks=1
asan="$root/build/asan"
host_suite="$asan/bin/host_tests" host_parts=$((2 * jobs))
{
  for ((part = 0; part < host_parts; part++)); do printf '%s\0%s\0%s\0' "$host_suite" $part $host_parts; done
  for suite in "$asan"/bin/*_tests; do
    [[ $suite == "$host_suite" ]] || printf '%s\0%s\0%s\0' "$suite" 0 1
  done
} | (cd "$asan/tests" && GTEST_FILTER="-$optimised_only" xargs -0 -n 3 -P "$jobs" sh -c \
  'name=$(basename "$1"); [ "$3" -gt 1 ] && name="$name (part $(($2 + 1)) of $3)"
   if GTEST_SHARD_INDEX=$2 GTEST_TOTAL_SHARDS=$3 "$1" --gtest_brief=1 > "$1.$2.log" 2>&1; then echo "$name: passed";
   else cat "$1.$2.log"; echo "$name: FAILED"; exit 1; fi' _)
# The corpus-wide runs (label "corpus": every fixture, the rules and
# regeneration corpora, the generated programs through every writer and rules
# run) are checked once, optimised, above: under the sanitizers each of their
# hundreds of processes spends a second loading the instrumented libraries,
# which made them three quarters of this phase on two cores. The sanitizers
# see the same code through the unit suites and the other script tests. The
# real-window scenario of the dialogs' keyboard runs here too, on a virtual
# display of its own with a window manager; the stacking scenario
# (close-question) reads which field the window manager's activation leaves
# the caret in, which a loaded machine's timing changes, and runs with the
# build's own ctest.
ctest --test-dir "$asan" -j "$jobs" --output-on-failure -R '^(Host\.|desk_scenario_|desk_realwindow_find-keys$|desk_drive_|Fuzz\.|Layout\.)' -LE corpus
