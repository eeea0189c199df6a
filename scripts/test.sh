#!/usr/bin/env bash
# The whole test suite: set up, build, run every test, then run the unit tests
# again under the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure

# Line tables are all a sanitizer report needs, and they build much faster
# than full debug information; the benchmarks are measured, not tested.
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZIVO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZIVO_BENCHMARKS=OFF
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
ctest --test-dir "$asan" -j "$jobs" --output-on-failure -R '^(Host\.|desk_scenario_|Fuzz\.)'

