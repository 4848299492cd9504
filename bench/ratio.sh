#!/usr/bin/env bash
# Runs two commands in turn, N times each (A, B, A, B, ...), so that both
# meet the same load, and prints the median wall and CPU (user + system)
# seconds of each and the ratios A / B. Output of both goes to /dev/null.
# Usage: bench/ratio.sh [-n N] COMMAND A ... -- COMMAND B ...
#   bench/ratio.sh -n 21 build/src/app/norvala-decode --json - log.kss -- xxd -p log.kss
set -euo pipefail
runs=11
if [ "${1:-}" = -n ]; then
  runs=$2
  shift 2
fi
a=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  a+=("$1")
  shift
done
if [ $# -eq 0 ] || [ ${#a[@]} -eq 0 ]; then
  echo "usage: bench/ratio.sh [-n N] COMMAND A ... -- COMMAND B ..." >&2
  exit 2
fi
shift
b=("$@")
if [ ${#b[@]} -eq 0 ]; then
  echo "usage: bench/ratio.sh [-n N] COMMAND A ... -- COMMAND B ..." >&2
  exit 2
fi

times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
TIMEFORMAT='%R %U %S'

# One run of a command: appends "LABEL WALL CPU" to the times file. A failing
# command stops the comparison: its figures would mean nothing.
run() {
  local label=$1
  shift
  local t
  if ! t=$({ time "$@" >/dev/null 2>&1; } 2>&1); then
    echo "ratio.sh: '$*' failed" >&2
    exit 1
  fi
  read -r wall user sys <<<"$t"
  echo "$label $wall $(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')" >>"$times_file"
}

for ((i = 0; i < runs; i++)); do
  run A "${a[@]}"
  run B "${b[@]}"
done

awk -v runs="$runs" -v a="${a[*]}" -v b="${b[*]}" '
  function median(x, n,   i, j, t) {
    for (i = 2; i <= n; i++) for (j = i; j > 1 && x[j - 1] > x[j]; j--) { t = x[j]; x[j] = x[j - 1]; x[j - 1] = t }
    return n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2
  }
  $1 == "A" { aw[++na] = $2; ac[na] = $3 }
  $1 == "B" { bw[++nb] = $2; bc[nb] = $3 }
  END {
    mAw = median(aw, na); mAc = median(ac, na); mBw = median(bw, nb); mBc = median(bc, nb)
    printf "A: %s\nB: %s\n%d runs each, alternating; medians in seconds\n", a, b, runs
    printf "%-6s %10s %10s\n", "", "wall", "CPU"
    printf "%-6s %10.3f %10.3f\n", "A", mAw, mAc
    printf "%-6s %10.3f %10.3f\n", "B", mBw, mBc
    printf "%-6s %10s %10s\n", "A / B", (mBw > 0 ? sprintf("%.2f", mAw / mBw) : "-"), (mBc > 0 ? sprintf("%.2f", mAc / mBc) : "-")
  }' "$times_file"
