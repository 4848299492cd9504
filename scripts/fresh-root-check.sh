#!/usr/bin/env bash
# Runs a command of the README in a clean clone of HEAD inside a minimal
# Debian 12 root (debootstrap --variant=minbase), as a new user with nothing
# installed would, to prove that scripts/packages.txt is complete.
#
#   scripts/fresh-root-check.sh [COMMAND...]   default ./test.sh
#   scripts/fresh-root-check.sh --deb [COMMAND...]
#       default ./run.sh; then builds the package in the same clone
#       (cmake --build build --target package), installs it with apt in a
#       second fresh root and runs the installed programs there.
#   scripts/fresh-root-check.sh --all
#       both README commands in one root from one clone: ./test.sh, then
#       ./run.sh without a display, then the package as --deb does (CI's way:
#       one build instead of two).
#
# Needs root, debootstrap and git. The base root is made once and kept in
# $NORVALA_ROOT_CACHE (default /var/cache/norvala-fresh-root); each run works
# on a copy of it, which is removed afterwards. Downloaded .deb files are kept
# there as well, so a run fetches only what changed. Delete the folder to
# start over from a new debootstrap.
#
# With NORVALA_FRESH_ROOT_CCACHE=DIR the build in the root compiles through
# ccache with DIR as its cache (CI passes the cache its ordinary build just
# filled). The clone then sits at the same path inside the root as the
# repository outside, so that every compile command is the same text. A
# header or library missing from the package list still fails: ccache checks
# each cached compile's headers before it answers, and CMake's lookups and the
# links run for real. NORVALA_WERROR is passed on into the root.
set -euo pipefail

usage() { echo "usage: scripts/fresh-root-check.sh [--deb | --all] [COMMAND...]" >&2; exit 2; }
deb=false
commands=()
case "${1:-}" in
  --deb) deb=true; shift ;;
  --all) deb=true; shift; [ $# -eq 0 ] || usage; commands=(./test.sh ./run.sh) ;;
  -h|--help) usage ;;
esac
if [ ${#commands[@]} -eq 0 ]; then
  if [ $# -gt 0 ]; then commands=("$*")
  elif $deb; then commands=(./run.sh)
  else commands=(./test.sh)
  fi
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-root-check: must run as root (debootstrap, mount, chroot)" >&2; exit 1; }
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
head=$(git -C "$repo" rev-parse HEAD)
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "fresh-root-check: note: uncommitted changes are not part of the check (it clones HEAD $head)" >&2
fi
if ! command -v debootstrap >/dev/null; then
  "$repo/scripts/install-deps.sh" debootstrap
fi

cache=${NORVALA_ROOT_CACHE:-/var/cache/norvala-fresh-root}
base=$cache/bookworm-minbase
debs=$cache/debs
mkdir -p "$cache" "$debs"

# The same Debian mirror the machine itself uses.
mirror=$(apt-get indextargets --format '$(REPO_URI)' 'Codename: bookworm' 'Created-By: Packages' 2>/dev/null | head -n1)
mirror=${mirror:-http://deb.debian.org/debian/}

seconds() { echo $(( $(date +%s) - $1 )); }
started=$(date +%s)

# Made once under a lock, so that two runs never debootstrap into one folder.
(
  flock 9
  if [ ! -f "$base/.complete" ]; then
    echo "fresh-root-check: debootstrap bookworm (minbase) from $mirror into $base"
    rm -rf --one-file-system "$base.tmp"
    debootstrap --variant=minbase bookworm "$base.tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
      { tail -n 30 "$cache/debootstrap.log" >&2; exit 1; }
    # Services a package installs are never started inside the root.
    printf '#!/bin/sh\nexit 101\n' >"$base.tmp/usr/sbin/policy-rc.d"
    chmod 755 "$base.tmp/usr/sbin/policy-rc.d"
    rm -rf --one-file-system "$base.tmp"/var/cache/apt/archives/*.deb "$base.tmp"/var/lib/apt/lists/*
    rm -rf --one-file-system "$base"
    touch "$base.tmp/.complete"
    mv "$base.tmp" "$base"
  fi
) 9>"$cache/lock"

roots=()
mounted=()
cleanup() {
  local status=$?
  set +e
  local m
  for (( i=${#mounted[@]}-1; i>=0; i-- )); do
    m=${mounted[i]}
    umount -R "$m" 2>/dev/null || umount -R -l "$m"
  done
  for r in "${roots[@]}"; do
    if grep -q " $r/" /proc/mounts; then
      echo "fresh-root-check: $r still has mounts; left in place" >&2
    else
      rm -rf --one-file-system "$r"
    fi
  done
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A writable copy of the base root with the host's apt sources and name
# servers, the kept downloads and /proc, /dev and /sys mounted.
new_root() {
  local root
  root=$(mktemp -d "$cache/root.XXXXXX")
  roots+=("$root")
  cp -a "$base/." "$root/"
  rm -f "$root/.complete"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  rm -f "$root/etc/apt/sources.list"
  [ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/"
  find /etc/apt/sources.list.d -maxdepth 1 \( -name '*.list' -o -name '*.sources' \) -exec cp {} "$root/etc/apt/sources.list.d/" \;
  # apt checks each kept download against the index before using it.
  find "$debs" -maxdepth 1 -name '*.deb' -exec cp -l {} "$root/var/cache/apt/archives/" \;
  mount -t proc proc "$root/proc"; mounted+=("$root/proc")
  mount --rbind /dev "$root/dev"; mounted+=("$root/dev")
  mount --make-rslave "$root/dev"
  mount --rbind /sys "$root/sys"; mounted+=("$root/sys")
  mount --make-rslave "$root/sys"
  NEW_ROOT=$root
}

keep_downloads() {
  find "$1/var/cache/apt/archives" -maxdepth 1 -name '*.deb' -exec cp -n -l {} "$debs/" \;
}

# Runs a command as root inside ROOT with a clean environment: no display,
# no host variables.
in_root() {
  local root=$1 dir=$2
  shift 2
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${root_env[@]}" \
    /bin/bash -c 'cd "$1" && shift && exec "$@"' in_root "$dir" "$@"
}
root_env=()
[ -z "${NORVALA_WERROR:-}" ] || root_env+=(NORVALA_WERROR="$NORVALA_WERROR")

new_root
build_root=$NEW_ROOT
clone=/root/norvala
if [ -n "${NORVALA_FRESH_ROOT_CCACHE:-}" ]; then
  mkdir -p "$NORVALA_FRESH_ROOT_CCACHE"
  # ccache is the check's own tool, not a build need, as lintian below.
  in_root "$build_root" / bash -c 'apt-get update -qq && apt-get install -y -qq --no-install-recommends ccache >/tmp/apt-ccache.log 2>&1 ||
    { cat /tmp/apt-ccache.log; exit 1; }'
  mkdir -p "$build_root/var/cache/norvala-ccache"
  mount --bind "$NORVALA_FRESH_ROOT_CCACHE" "$build_root/var/cache/norvala-ccache"
  mounted+=("$build_root/var/cache/norvala-ccache")
  root_env+=(CCACHE_DIR=/var/cache/norvala-ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache)
  clone=$repo
fi
mkdir -p "$(dirname "$build_root$clone")"
git clone --quiet --no-checkout "$repo" "$build_root$clone"
git -C "$build_root$clone" -c advice.detachedHead=false checkout --quiet "$head"
echo "fresh-root-check: $head in a fresh Debian 12 root ($(seconds "$started") s to prepare)"

for command in "${commands[@]}"; do
  step=$(date +%s)
  status=0
  echo "fresh-root-check: running: $command"
  # Word splitting is wanted: a command and its arguments as given.
  # shellcheck disable=SC2086
  in_root "$build_root" "$clone" $command || status=$?
  keep_downloads "$build_root"
  echo "fresh-root-check: '$command' ended with status $status after $(seconds "$step") s"
  [ $status -eq 0 ] || exit $status
done
if [ -n "${NORVALA_FRESH_ROOT_CCACHE:-}" ]; then
  in_root "$build_root" / env CCACHE_DIR=/var/cache/norvala-ccache ccache --show-stats 2>/dev/null | grep -Ei '^ *(hits|misses|cache hit|cache miss)' || true
fi
$deb || exit 0

step=$(date +%s)
in_root "$build_root" "$clone" cmake --build build --target package
package=$(find "$build_root$clone/build" -maxdepth 1 -name 'norvala-decoder_*_amd64.deb' | head -n1)
[ -n "$package" ] || { echo "fresh-root-check: no build/norvala-decoder_*_amd64.deb after the package target" >&2; exit 1; }
echo "fresh-root-check: built $(basename "$package") in $(seconds "$step") s"
# lintian is a check, not a build need, so it is not in the package list.
in_root "$build_root" "$clone" bash -c 'apt-get install -y -qq --no-install-recommends lintian >/tmp/apt-lintian.log 2>&1 ||
  { cat /tmp/apt-lintian.log; exit 1; }'
in_root "$build_root" "$clone" lintian --fail-on error,warning "build/$(basename "$package")"
keep_downloads "$build_root"
echo "fresh-root-check: lintian shows no error and no warning"

step=$(date +%s)
new_root
install_root=$NEW_ROOT
cp "$package" "$install_root/tmp/"
in_root "$install_root" /tmp apt-get update -qq
# Only what the package depends on: no recommended packages come along.
in_root "$install_root" /tmp bash -c 'apt-get install -y -qq --no-install-recommends ./norvala-decoder_*_amd64.deb >/tmp/apt.log 2>&1 || { cat /tmp/apt.log; exit 1; }'
echo "fresh-root-check: installed with apt in $(seconds "$step") s"

# The checks below print what they see; any failure ends the run.
in_root "$install_root" /tmp bash -euo pipefail -c '
  norvala-decode --version
  norvala-decoder --version
  demo=$(dpkg -L norvala-decoder | grep "/demo-pass.kss$")
  norvala-decode "$demo" | tee /tmp/summary.txt
  grep -q "records" /tmp/summary.txt
  # cfitsio is loaded only when a FITS file is written: the Depends the
  # package names by hand must bring a library it can load.
  norvala-decode --fits /tmp/fits "$demo" >/dev/null
  for slot in 1 2 3; do
    head -c 30 "/tmp/fits/slot$slot.fits" | grep -q "^SIMPLE  =                    T"
  done
  echo "norvala-decode wrote slot1.fits to slot3.fits through the installed cfitsio"
  # The window starts, finds its Qt plugins and decodes the pass; still
  # running after 15 s means it did not fail.
  status=0
  QT_QPA_PLATFORM=offscreen timeout 15 norvala-decoder "$demo" || status=$?
  [ $status -eq 124 ] || { echo "norvala-decoder ended with status $status"; exit 1; }
  echo "norvala-decoder ran offscreen on the demo pass until stopped"
  man -w norvala-decode norvala-decoder 2>/dev/null || ls /usr/share/man/man1/norvala-decode*.1.gz
  # The tools a desktop brings along, to see the MIME type and the desktop
  # entry as a file manager would.
  apt-get install -y -qq --no-install-recommends shared-mime-info libglib2.0-bin desktop-file-utils xdg-utils >/tmp/apt-tools.log 2>&1 ||
    { cat /tmp/apt-tools.log; exit 1; }
  cp "$demo" /tmp/pass.kss
  cp "$demo" /tmp/PASS.KSS
  cp "$demo" /tmp/pass.bin
  for f in /tmp/pass.kss /tmp/PASS.KSS /tmp/pass.bin; do
    type=$(gio info -a standard::content-type "$f" | sed -n "s/^ *standard::content-type: //p")
    echo "content type of $f: $type"
    [ "$type" = application/x-norvala-kss ]
  done
  handler=$(xdg-mime query default application/x-norvala-kss)
  echo "opens with: $handler"
  [ "$handler" = org.norvala.Decoder.desktop ]
'
keep_downloads "$install_root"
echo "fresh-root-check: package checks passed; $(seconds "$started") s in all"
