#!/usr/bin/env bash
# Scale figures of norvala-decode: peak memory and time on 1 GB of random
# bytes, and throughput on a 200 MB log of well-formed frames of every kind.
# Both files are generated (fixed seeds) in a temporary folder and removed
# afterwards. Not run by CI: it needs about 1.3 GB of disk and a few minutes.
# Usage: bench/scale.sh [BUILD_DIR] [RANDOM_MB] [VALID_MB]   (defaults: build 1024 200)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
random_mb=${2:-1024}
valid_mb=${3:-200}

scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt) time
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target norvala-decode make_kiss_logs >/dev/null
decode="$build/src/app/norvala-decode"
make_logs="$build/tests/robustness/make_kiss_logs"

tmp=$(mktemp -d "${TMPDIR:-/tmp}/norvala-scale-XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Runs norvala-decode on one file under /usr/bin/time and prints one line of figures.
measure() {
  local label=$1 file=$2
  local bytes status
  bytes=$(stat -c %s "$file")
  set +e
  /usr/bin/time -v -o "$tmp/time.txt" "$decode" "$file" >"$tmp/out.txt" 2>"$tmp/err.txt"
  status=$?
  set -e
  local rss_kb wall
  rss_kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tmp/time.txt")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$tmp/time.txt")
  awk -v label="$label" -v bytes="$bytes" -v rss="$rss_kb" -v wall="$wall" -v status="$status" 'BEGIN {
    n = split(wall, p, ":"); secs = 0; for (i = 1; i <= n; i++) secs = secs * 60 + p[i];
    mb = bytes / 1048576;
    printf "%-28s %8.0f MB  exit %d  %7.2f s  %7.1f MB/s  peak RSS %7.0f MB (%.2f x file)\n",
           label, mb, status, secs, (secs > 0 ? mb / secs : 0), rss / 1024, rss * 1024 / bytes
  }'
  sed -n '1,3p' "$tmp/out.txt" | sed 's/^/    /'
  if [ -s "$tmp/err.txt" ]; then sed 's/^/    stderr: /' "$tmp/err.txt"; fi
  return 0
}

"$make_logs" random "$tmp/random.kss" "$random_mb" >/dev/null
measure "random bytes" "$tmp/random.kss"
rm -f "$tmp/random.kss"

"$make_logs" valid "$tmp/valid.kss" "$valid_mb" >/dev/null
measure "valid frames of every kind" "$tmp/valid.kss"
