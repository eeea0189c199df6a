#!/usr/bin/env bash
# Installs the Debian packages the project builds with. Idempotent and quiet
# when everything is there already.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libsqlite3-dev sqlite3 libpugixml-dev libarchive-dev libicu-dev
  libboost-context-dev libqscintilla2-qt6-dev libgraphviz-dev qt6-svg-dev
  # saved models are packed with zstd
  libzstd-dev
  fonts-dejavu-core
  # the Java intake's build run
  openjdk-17-jdk-headless ant
  # the workbench's real-window scenarios: a virtual display, a window
  # manager, keys through the X server, xprop to see the manager is up
  xvfb openbox xdotool x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
