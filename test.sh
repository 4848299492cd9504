#!/usr/bin/env bash
# Builds everything and runs every test through CTest.
#   ./test.sh                 the ordinary build, in build/
#   ./test.sh --sanitize      everything the tests use, with AddressSanitizer
#                             and UndefinedBehaviorSanitizer at -O1, in
#                             build-sanitize/
#   ./test.sh --fuzz [SECONDS] each fuzz target for SECONDS (default 60), in
#                             build-fuzz/; installs clang when it is missing
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-}
case "$mode" in
  "") ;;
  --sanitize) ;;
  --fuzz) exec scripts/fuzz.sh "${2:-60}" ;;
  *) echo "usage: ./test.sh [--sanitize | --fuzz [SECONDS]]" >&2; exit 2 ;;
esac

scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt)
build=build
options=()
# CI's ordinary build treats warnings as errors (NORVALA_WERROR=ON in .ci/run).
if [ -z "$mode" ]; then
  options=(-DNORVALA_WERROR="${NORVALA_WERROR:-OFF}")
fi
if [ "$mode" = --sanitize ]; then
  build=build-sanitize
  # -O1, line tables only, and no benchmarks or developer tools: a finding
  # still comes with a stack of files and lines, and the build is the larger part
  # of this mode's time.
  options=(-DNORVALA_SANITIZE=ON -DNORVALA_BUILD_BENCH=OFF -DNORVALA_BUILD_TOOLS=OFF
           "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")
  # Any finding ends the test that made it, with a stack.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
