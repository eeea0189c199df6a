#!/usr/bin/env bash
# The whole test suite: set up, build, run every test, then run the unit tests
# again under the address and undefined-behaviour sanitizers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

"$root/scripts/build.sh" "$root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir "$root/build/test" -j "$jobs" --output-on-failure

"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DZIVO_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure
