#!/usr/bin/env bash
# The main job: set up, build, and run the analysis host on the shipped sample
# application: the preprocessed text of every program, then its parse (messages,
# status, return code) with the tree written to NAME.afterpsr.xml.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZIVO_TESTS=OFF

host="$root/build/release/bin/zvanalyze"
project="$root/build/run-project"
mkdir -p "$project"
cp "$root"/samples/*.pli "$project/"
# Shared members, found through the default include directory "VAZ".
cp -r "$root"/samples/VAZ "$project/"
"$host" --version
for source in "$project"/*.pli; do
  name=$(basename "$source")
  "$host" --project "$project" preprocess "$name"
  echo "--- $name.pp"
  cat "$project/$name.pp"; echo
  echo "--- parse $name"
  "$host" --project "$project" parse --dump "$name"
done
