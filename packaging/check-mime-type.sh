#!/bin/sh
# Installs the MIME XML into a private data folder and asks GIO, as a file
# manager would, for the type of a log: by its name (.kss, .KSS) and, without
# a known suffix, by its first byte. Bytes that do not start like a log must
# not be taken for one.
# Usage: check-mime-type.sh MIME_XML LOG WORK_DIR
set -eu
xml=$1
log=$2
work=$3
rm -rf "$work"
mkdir -p "$work/data/mime/packages" "$work/files"
cp "$xml" "$work/data/mime/packages/"
update-mime-database "$work/data/mime" 2>/dev/null

for name in pass.kss PASS.KSS pass; do cp "$log" "$work/files/$name"; done
printf '\000\300 no frame end first\n' >"$work/files/other"

status=0
expect() {
  type=$(XDG_DATA_HOME="$work/data" XDG_DATA_DIRS=/usr/share gio info -a standard::content-type "$work/files/$1" |
    sed -n 's/^ *standard::content-type: //p')
  echo "$1: $type"
  matches=no
  [ "$type" = application/x-norvala-kss ] && matches=yes
  if [ "$matches" != "$2" ]; then
    echo "FAIL: $1 should$([ "$2" = no ] && echo " not") be application/x-norvala-kss" >&2
    status=1
  fi
}
expect pass.kss yes
expect PASS.KSS yes
expect pass yes
expect other no
exit $status
