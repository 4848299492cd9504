#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz, and runs each one for SECONDS on
# its corpus: generated seeds, the inputs that once failed (fuzz/regressions),
# and what earlier runs found (build-fuzz/corpus). Stops with status 1 when a
# target finds a fault; the input is left in build-fuzz/findings/TARGET/.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]   (targets: the fuzz_*.cpp of fuzz/, without fuzz_)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt) clang libclang-rt-dev

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DNORVALA_SANITIZE=ON -DNORVALA_FUZZ=ON -DNORVALA_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/fuzz_*.cpp; do
    name=$(basename "$src" .cpp)
    targets+=("${name#fuzz_}")
  done
fi
configured=$(ninja -C "$build" -t targets all)
build_targets=(make_kiss_logs)
for t in "${targets[@]}"; do
  if ! grep -q "^fuzz_$t:" <<<"$configured"; then
    echo "fuzz: no target fuzz_$t in $build" >&2
    exit 1
  fi
  build_targets+=("fuzz_$t")
done
cmake --build "$build" -j2 --target "${build_targets[@]}"

"$build/tests/robustness/make_kiss_logs" seeds "$build/seeds" >/dev/null
# A small quarantine: inputs live for a millisecond, and a large one turns
# every allocation into fresh pages (a third of the speed).
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
for b in "${build_targets[@]:1}"; do
  t=${b#fuzz_}
  corpus="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$corpus" "$findings"
  inputs=("$corpus" "$build/seeds/$t")
  [ -d "fuzz/regressions/$t" ] && inputs+=("fuzz/regressions/$t")
  echo "fuzz: $t for $seconds s"
  if ! "$build/fuzz/$b" -max_total_time="$seconds" -max_len=8192 -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${inputs[@]}" 2>"$build/$t.log"; then
    echo "fuzz: $t FOUND A FAULT; input in $findings/, log in $build/$t.log" >&2
    tail -n 40 "$build/$t.log" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^Done ' "$build/$t.log" || true
done
exit $status
