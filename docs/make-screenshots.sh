#!/usr/bin/env bash
# Makes the README's screenshots: the window opened on the demo pass, one
# picture per tab, taken from a real X screen (Xvfb).
# Usage: docs/make-screenshots.sh [BUILD_FOLDER=build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
# xplanet-images gives the Orbit tab its picture of the Earth.
scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt) xvfb xplanet-images
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target norvala-window-shots
# The window renders slot 2 and writes its export into the working folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(pwd)/docs
log=$(pwd)/samples/demo-pass.kss
shots=$(pwd)/$build/tools/norvala-window-shots
# Each run with user settings of its own (no limits, System colours), which
# its choices (View > Colours > Dark) cannot carry into the next one.
shot() {
  local screen=$1
  shift
  (cd "$work" && XDG_CONFIG_HOME=$(mktemp -d "$work/config.XXXX") XDG_DATA_HOME="$work/data" \
    xvfb-run -a -s "-screen 0 $screen" "$@")
}
shot 1024x900x24 "$shots" "$out" "$log"
# The same window at scale factor 2; the tabs, the chart with a second
# channel and the coverage view in View > Colours > Dark, and at scale 2.
QT_SCALE_FACTOR=2 shot 1800x1800x24 "$shots" --only eps-scale2 "$out" "$log"
shot 1024x900x24 "$shots" --dark "$out" "$log"
QT_SCALE_FACTOR=2 shot 1800x1800x24 "$shots" --dark --only eps-dark-scale2 "$out" "$log"
# A live session that received the demo pass from a TNC in one burst, recorded
# into the work folder: EPS, CAM and ADCS after it.
shot 1024x900x24 "$shots" --live "$out" "$log"
# A replay of the demo pass at x100, paused after a few seconds, and its controls.
shot 1024x1100x24 "$shots" --replay "$out" "$log"
# Limits the demo pass crosses (docs/screenshot-limits.csv): the value boxes'
# marks and the limit lines, and the Alarms tab, light and dark.
limits=$(pwd)/docs/screenshot-limits.csv
shot 1024x900x24 "$shots" --alarms "$limits" "$out" "$log"
shot 1024x900x24 "$shots" --dark --alarms "$limits" "$out" "$log"
# The Orbit tab over the demo pass: made-up elements of a satellite that passes
# near a made-up station during it (docs/screenshot-elements.tle,
# docs/screenshot-station.ini), its middle record chosen; light, dark and at scale 2.
elements=$(pwd)/docs/screenshot-elements.tle
station=$(pwd)/docs/screenshot-station.ini
shot 1024x900x24 "$shots" --orbit "$elements" "$station" "$out" "$log"
shot 1024x900x24 "$shots" --dark --orbit "$elements" "$station" "$out" "$log"
QT_SCALE_FACTOR=2 shot 1800x1800x24 "$shots" --orbit "$elements" "$station" --only orbit-scale2 "$out" "$log"
