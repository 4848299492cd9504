#!/usr/bin/env bash
# Decodes a fixed set of logs with one build's norvala-decode and keeps every
# output, so that two builds can be compared byte for byte:
#   scripts/compare-outputs.sh inputs BUILD INPUTS   make the inputs once: the demo
#                                                     pass, the fuzz seeds and 200
#                                                     logs mutated from them
#   scripts/compare-outputs.sh run BUILD INPUTS OUT  --json, --export and --png of
#                                                     each input into OUT; then
#                                                     --csv, --jsonl and --fits
#                                                     (the FITS DATE card masked,
#                                                     it is the time of writing),
#                                                     then --report
# then: diff -r OUT_BEFORE OUT_AFTER
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=$1 build=$(cd "$2" && pwd) inputs=$3
case "$mode" in
  inputs)
    mkdir -p "$inputs"
    cp "$here/samples/demo-pass.kss" "$inputs/"
    seeds=$(mktemp -d)
    "$build"/tests/robustness/make_kiss_logs seeds "$seeds"
    find "$seeds/decode_log" -type f -exec cp {} "$inputs/" \;
    rm -rf "$seeds"
    python3 - "$inputs" <<'PY'
import os, random, sys
d = sys.argv[1]
rng = random.Random(20261213)
seeds = sorted(f for f in os.listdir(d))
pool = [open(os.path.join(d, f), 'rb').read() for f in seeds]
for n in range(200):
    a = bytearray(rng.choice(pool))
    b = rng.choice(pool)
    # splice, flip, insert FEND/FESC, repeat pieces
    cut = rng.randrange(len(a) + 1) if a else 0
    a = a[:cut] + b[rng.randrange(len(b) + 1):] if b else a
    for _ in range(rng.randrange(1, 12)):
        if not a:
            break
        i = rng.randrange(len(a))
        r = rng.random()
        if r < 0.4:
            a[i] = rng.randrange(256)
        elif r < 0.6:
            a[i:i] = bytes([rng.choice([0xC0, 0xDB, 0xDC, 0xDD, 0x09])])
        elif r < 0.8:
            j = min(len(a), i + rng.randrange(1, 600))
            a[j:j] = a[i:j]
        else:
            del a[i:i + rng.randrange(1, 40)]
    open(os.path.join(d, 'mutated%03d.kss' % n), 'wb').write(bytes(a))
PY
    ls "$inputs" | wc -l
    ;;
  run)
    out=$4
    mkdir -p "$out"
    out=$(cd "$out" && pwd)
    for f in "$inputs"/*; do
      name=$(basename "$f")
      mkdir -p "$out/$name"
      (cd "$out/$name" && "$build/src/app/norvala-decode" --json json --export --png png "$f" > summary 2> stderr; echo $? > status)
      (cd "$out/$name" && "$build/src/app/norvala-decode" --csv csv --jsonl jsonl --fits fits "$f" > summary2 2> stderr2; echo $? > status2)
      (cd "$out/$name" && "$build/src/app/norvala-decode" --report "$f" > report 2> stderr3; echo $? > status3)
      for fits in "$out/$name"/fits/*.fits; do
        [ -f "$fits" ] || continue
        python3 - "$fits" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
# Header cards are 80 bytes; the DATE card's value is the time the file was written.
for at in range(0, min(len(data), 2880 * 4), 80):
    if data[at:at + 8] == b'DATE    ':
        data[at + 10:at + 80] = b'X' * 70
open(path, 'wb').write(bytes(data))
PY
      done
      sed -i "s#$out/$name#OUT#g" "$out/$name"/summary* "$out/$name"/stderr* "$out/$name/report" 2>/dev/null || true
    done
    ;;
  *) echo "usage: see the head of $0" >&2; exit 2 ;;
esac
