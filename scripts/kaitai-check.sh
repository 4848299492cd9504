#!/usr/bin/env bash
# Checks kaitai/norvala1.ksy against norvala-decode: the Kaitai Struct
# compiler (0.10, from npm) makes a Python parser of it, and every value of
# every JSON Lines record norvala-decode writes must be what the parser reads
# in the record's frame (numbers within 1e-9 relative, texts equal), on the
# demo pass and on a generated log of every packet kind.
#
#   scripts/kaitai-check.sh [BUILD]   BUILD defaults to build/; it must hold
#                                     norvala-decode, norvala-make-ksy and
#                                     make_kiss_logs
#
# Needs Node (Debian: nodejs), js-yaml (node-js-yaml), Debian's python3 with
# python3-kaitaistruct, and the compiler, which is installed with npm into
# $NORVALA_KAITAI_CACHE (default ~/.cache/norvala-kaitai) when it is not there
# yet. Without Node, js-yaml or the compiler it says why and exits 0.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$repo/build}" && pwd)
cache=${NORVALA_KAITAI_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/norvala-kaitai}
compiler_version=0.10

skip() {
  echo "kaitai-check: SKIPPED: $*"
  exit 0
}
fail() {
  echo "kaitai-check: $*" >&2
  exit 1
}

decode=$build/src/app/norvala-decode
make_ksy=$build/tools/norvala-make-ksy
make_logs=$build/tests/robustness/make_kiss_logs
for program in "$decode" "$make_ksy" "$make_logs"; do
  [ -x "$program" ] || fail "no $program (build with the tools and tests first)"
done

# Debian's python3, which python3-kaitaistruct installs for.
python=/usr/bin/python3
[ -x "$python" ] || fail "no $python"
"$python" -c 'import kaitaistruct' 2>/dev/null || fail "no kaitaistruct for $python (Debian package python3-kaitaistruct)"

command -v node >/dev/null || skip "no node (Debian package nodejs)"
# Debian's node modules (js-yaml) and the compiler in the cache.
export NODE_PATH=$cache/node_modules:/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
node -e 'require("js-yaml")' 2>/dev/null || skip "no js-yaml for node (Debian package node-js-yaml)"
installed() {
  node -e "process.exit(require('kaitai-struct-compiler/package.json').version.startsWith('$compiler_version.') ? 0 : 1)" 2>/dev/null
}
if ! installed; then
  command -v npm >/dev/null || skip "kaitai-struct-compiler $compiler_version is not in $cache, and there is no npm to install it"
  echo "kaitai-check: installing kaitai-struct-compiler $compiler_version.x into $cache"
  mkdir -p "$cache"
  npm install --prefix "$cache" --no-save --no-audit --no-fund --loglevel=error \
    "kaitai-struct-compiler@~$compiler_version.0" || skip "npm could not install kaitai-struct-compiler $compiler_version"
  installed || skip "npm installed no kaitai-struct-compiler $compiler_version.x into $cache"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file is what norvala-make-ksy writes from the decoder's tables.
"$make_ksy" "$work/written.ksy" >/dev/null
cmp -s "$work/written.ksy" "$repo/kaitai/norvala1.ksy" ||
  fail "kaitai/norvala1.ksy differs from what $make_ksy writes; run it to bring the file up to date"

# The compiler's own JavaScript interface: YAML in, a Python module out.
node - "$repo/kaitai/norvala1.ksy" "$work" <<'JS' || fail "the compiler refused kaitai/norvala1.ksy"
const fs = require('fs');
const yaml = require('js-yaml');
const Compiler = require('kaitai-struct-compiler');
const [ksy, out] = process.argv.slice(2);
const compiler = typeof Compiler === 'function' ? new Compiler() : Compiler;
compiler.compile('python', yaml.load(fs.readFileSync(ksy, 'utf8')), null, false)
  .then((files) => {
    for (const [name, text] of Object.entries(files)) fs.writeFileSync(`${out}/${name}`, text);
  })
  .catch((e) => {
    console.error(String(e));
    process.exit(1);
  });
JS
[ -f "$work/norvala1.py" ] || fail "the compiler wrote no norvala1.py"
echo "kaitai-check: compiled kaitai/norvala1.ksy with kaitai-struct-compiler" \
  "$(node -p "require('kaitai-struct-compiler/package.json').version")"

"$make_ksy" --names >"$work/names.tsv"
# Frames of every kind, each long enough for its packet, with random values.
"$make_logs" valid "$work/every-kind.kss" 1 >/dev/null

status=0
for log in "$repo/samples/demo-pass.kss" "$work/every-kind.kss"; do
  "$decode" --jsonl "$work/records.jsonl" "$log" >/dev/null
  "$python" "$repo/scripts/kaitai_compare.py" "$work" "$repo/kaitai/norvala1.ksy" "$work/names.tsv" "$log" \
    "$work/records.jsonl" || status=1
done
[ $status -eq 0 ] && echo "kaitai-check: passed" || echo "kaitai-check: FAILED"
exit $status
