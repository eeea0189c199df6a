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
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure
