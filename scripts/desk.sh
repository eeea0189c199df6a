#!/usr/bin/env bash
# The workbench: set up, build (release, without the test suites) and start
# zivodesk, on the workspace file given (WS.zvp; made when its folder does not
# exist) or with the open-or-new prompt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_TESTS=OFF
exec "$root/build/release/bin/zivodesk" "$@"
