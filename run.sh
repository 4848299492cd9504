#!/usr/bin/env bash
# Builds the program and opens the window on the demo pass, or on the log
# files given (decoded as one batch, as if picked in File > Open).
# Without a display it says so and decodes them with norvala-decode instead.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh $(grep -v '^#' scripts/packages.txt)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

logs=("$@")
if [ ${#logs[@]} -eq 0 ] && [ -f samples/demo-pass.kss ]; then
  logs=(samples/demo-pass.kss)
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): decoding without the window instead." >&2
  if [ ${#logs[@]} -eq 0 ]; then
    echo "Nothing to decode: samples/demo-pass.kss is missing and no log was given." >&2
    exit 2
  fi
  exec build/src/app/norvala-decode "${logs[@]}"
fi
exec build/src/app/norvala-decoder "${logs[@]}"
