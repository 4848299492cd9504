#!/usr/bin/env bash
# Builds the program and decodes the logs given on the command line.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ $# -eq 0 ]; then
  echo "usage: ./run.sh LOG..." >&2
  exit 2
fi
exec build/src/app/norvala-decode "$@"
