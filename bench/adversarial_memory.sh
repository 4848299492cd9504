#!/usr/bin/env bash
# Peak memory of norvala-decode on logs shaped to cost the most memory per
# byte, against the aim: at most 3 x the log + 64 MiB, whatever the content.
# Usage: bench/adversarial_memory.sh [BUILD=build] [MEGABYTES=16]
# Prints, per shape: the log's size, peak RSS (/usr/bin/time -v), the peak
# above an empty log's as a multiple of the log, and whether the aim holds.
set -euo pipefail
build=${1:-build}
mb=${2:-16}
decode="$build/src/app/norvala-decode"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Each shape repeats a unit until the log has MEGABYTES; perl is part of every
# Debian system. FEND C0, FESC DB; a frame whose first byte is 09 is a timestamp.
make_shape() {  # NAME HEAD UNIT (perl expressions for byte strings)
  perl -e '
    my ($path, $mb, $head, $unit) = @ARGV;
    $head = eval $head; $unit = eval $unit;
    open(my $f, ">:raw", $path) or die;
    print $f $head;
    my $n = int(($mb * 1048576 - length $head) / length $unit);
    my $block = $unit x int(1048576 / length($unit) + 1);
    my $per = int(length($block) / length($unit));
    while ($n >= $per) { print $f $block; $n -= $per; }
    print $f $unit x $n;
  ' "$dir/$1.kss" "$mb" "$2" "$3"
}

# A 512-byte timestamp whose text holds, at positions 18, 19, 22 and 23, the
# bytes of the telemetry-request test: every short frame after it leaves them
# in the buffer and makes a request line behind this long time text.
request_stamp='"\xC0" . "\x09" . ("T" x 16) . "\x02\x06TT\x02\x21" . ("T" x 489) . "\xC0"'
make_shape one_byte_frames '"\xC0"' '"\x01\xC0"'
make_shape time_per_frame '"\xC0"' '"\x09\xC0\x01\xC0"'
make_shape long_time_texts '"\xC0"' '"\x09" . ("T" x 511) . "\xC0\x01\xC0"'
make_shape request_lines "$request_stamp" '"\x01\xC0"'
make_shape request_lines_new_time "\"\\xC0\"" "substr($request_stamp, 1) . \"\\x01\\xC0\""
make_shape frames_512 '"\xC0"' '"\x01" . ("\x55" x 511) . "\xC0"'
make_shape frames_513 '"\xC0"' '"\x01" . ("\x55" x 512) . "\xC0"'
make_shape escapes_everywhere '"\xC0"' '"\x01" . ("\xDB\xDC\xDB\xDD" x 255) . "\xC0"'
: > "$dir/empty.kss"

peak_kib() {
  /usr/bin/time -v "$decode" "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}
base=$(peak_kib "$dir/empty.kss")
echo "peak RSS of an empty log: $base KiB"
printf '%-24s %10s %12s %10s %s\n' shape "log KiB" "peak KiB" "x log" "<= 3 x log + 64 MiB"
for log in "$dir"/*.kss; do
  name=$(basename "$log" .kss)
  [ "$name" = empty ] && continue
  size=$(( $(stat -c %s "$log") / 1024 ))
  peak=$(peak_kib "$log")
  ratio=$(awk "BEGIN{printf \"%.2f\", ($peak-$base)/$size}")
  aim=$(awk "BEGIN{print ($peak <= 3*$size + 65536) ? \"yes\" : \"NO\"}")
  printf '%-24s %10s %12s %10s %s\n' "$name" "$size" "$peak" "$ratio" "$aim"
done
