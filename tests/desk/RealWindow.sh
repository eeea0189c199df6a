#!/usr/bin/env bash
# Runs one scenario on a virtual display (Xvfb) with a window manager
# (openbox), as a user's desktop shows the workbench: which window gets
# the keyboard is the window system's answer there, not the script's.
# Arguments: the arguments of RunScenario.cmake (-DDRIVE=... -DSCENARIO=...).
set -euo pipefail
for tool in Xvfb openbox xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "RealWindow: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
wm=
Xvfb -displayfd 5 -screen 0 1280x960x24 -nolisten tcp 5>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "RealWindow: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$tmp/display")"
HOME="$tmp" openbox --sm-disable >"$tmp/wm.log" 2>&1 &
wm=$!
# The window manager is up when it names itself on the root window.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
export ZIVO_DESK_PLATFORM=xcb
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/RealWindow.lsan"
cmake "$@" -P "$here/RunScenario.cmake"
