#!/usr/bin/env bash
# Peak memory of norvala-decode --merge on small and on large station logs:
# the merge keeps only the frames within its window and sorting buffer, so
# the peak should not grow with the logs' size.
# Usage: bench/merge_memory.sh [BUILD=build] [STATIONS=10] [MEGABYTES_EACH=100]
set -euo pipefail
build=${1:-build}
stations=${2:-10}
mb=${3:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
peak() {  # peak RSS in KiB and wall seconds of one merge
  /usr/bin/time -f "%M %e" "$build/src/app/norvala-decode" --merge "$1/merged.kss" "$1"/station-*.kss 2>&1 >/dev/null | tail -1
}
mkdir "$dir/small" "$dir/large"
"$build/bench/make_station_logs" "$dir/small" "$stations" 1
"$build/bench/make_station_logs" "$dir/large" "$stations" "$mb"
for size in small large; do
  total=$(du -cb "$dir/$size"/station-*.kss | tail -1 | cut -f1)
  read -r kib secs < <(peak "$dir/$size")
  merged=$(stat -c %s "$dir/$size/merged.kss")
  echo "$size: $stations logs, $((total / 1048576)) MiB in all, merged $((merged / 1048576)) MiB:" \
       "peak RSS ${kib} KiB, ${secs} s"
done
