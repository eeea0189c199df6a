#!/usr/bin/env bash
# Configures and builds one configuration:
#   build.sh BUILD_DIR [--target TARGET]... [cmake options...]
# builds the TARGETs, or everything the default target builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
targets=()
while [[ ${1-} == --target ]]; do
  targets+=(--target "$2"); shift 2
done
jobs=$(nproc)
cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
