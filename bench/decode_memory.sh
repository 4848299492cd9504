#!/usr/bin/env bash
# Peak memory of norvala-decode (no --json) on a generated log, against the log's size.
# Usage: bench/decode_memory.sh [BUILD=build] [MEGABYTES=64]
set -euo pipefail
build=${1:-build}
mb=${2:-64}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$build/bench/make_log" "$dir/log.kss" "$mb" >/dev/null
size=$(stat -c %s "$dir/log.kss")
# An empty log shows what the fixed stores and the program cost by themselves.
: > "$dir/empty.kss"
peak() { /usr/bin/time -f %M "$build/src/app/norvala-decode" "$1" 2>&1 >/dev/null | tail -1; }
base=$(peak "$dir/empty.kss")
full=$(peak "$dir/log.kss")
echo "log: $((size / 1024)) KiB"
echo "peak RSS, empty log: ${base} KiB"
echo "peak RSS, this log:  ${full} KiB"
echo "above the fixed stores: $((full - base)) KiB = $(awk "BEGIN{printf \"%.2f\", ($full-$base)*1024/$size}") x the log"
