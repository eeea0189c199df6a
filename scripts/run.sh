#!/usr/bin/env bash
# The main job: set up, build, and run the analysis host.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_TESTS=OFF
"$root/build/release/bin/zvanalyze" --version
