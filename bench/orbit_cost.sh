#!/usr/bin/env bash
# What --tle costs a decode: the 64 MB generated log decoded to JSON Lines
# and to CSV with and without element sets and a station, alternating runs
# (bench/ratio.sh). The aim is at most 1.3 times. The element set is a
# made-up sun-synchronous one with its epoch on the log's day, so that every
# record has a place.
# Usage: bench/orbit_cost.sh [BUILD_DIR] [RUNS]   (defaults: build 11)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}

[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target norvala-decode make_log >/dev/null
decode="$build/src/app/norvala-decode"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/norvala-orbit-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
"$build/bench/make_log" "$tmp/log.kss" 64 >/dev/null
cat >"$tmp/sets.tle" <<'SETS'
1 99901U 14001A   14319.00000000  .00001000  00000-0  50000-4 0  9992
2 99901  97.5000 120.0000 0010000  90.0000 270.0000 15.20000000    12
SETS
printf '[station]\ncallsign = N0CALL\nlatitude = 49.87\nlongitude = 8.65\nnorad_id = 99901\n' >"$tmp/station.ini"
orbit=(--tle "$tmp/sets.tle" --station "$tmp/station.ini")

echo "== JSON Lines"
bench/ratio.sh -n "$runs" "$decode" "$tmp/log.kss" "${orbit[@]}" --jsonl "$tmp/a.jsonl" -- \
  "$decode" "$tmp/log.kss" --jsonl "$tmp/b.jsonl"
echo "== CSV"
bench/ratio.sh -n "$runs" "$decode" "$tmp/log.kss" "${orbit[@]}" --csv "$tmp/a" -- "$decode" "$tmp/log.kss" --csv "$tmp/b"
echo "== the report with its pass table"
bench/ratio.sh -n "$runs" "$decode" "$tmp/log.kss" "${orbit[@]}" --report -- "$decode" "$tmp/log.kss" --report
