#!/usr/bin/env bash
# script_compiler example: compiles the example scripts with `pvrc compile`
# (setup.rul with its include file and debug information, library.rul with
# warnings shown, host.rul), shows the object file's header words, shows that
# a broken script is refused with numbered messages and no object file, packs
# library.obs and host.obs into an object library with `pvrc lib`, and links
# setup.obs with it into setup.pvx, setup.dbg and setup.map with `pvrc link`.
# Usage: run.sh BUILD_DIR   (BUILD_DIR holds bin/ and lib/)
set -euo pipefail
build=$(cd "${1:-../../build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pvrc="$build/bin/pvrc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pvrc" compile -I "$here" -g -o "$work/setup.obs" "$here/setup.rul"
"$pvrc" compile -W 3 -o "$work/library.obs" "$here/library.rul"
"$pvrc" compile -g -o "$work/host.obs" "$here/host.rul"
for obs in setup library; do
  f="$work/$obs.obs"
  word() { od -A n -t u2 -j "$1" -N 2 "$f" | tr -d ' '; }
  echo "$obs.obs: $(wc -c < "$f") bytes, $(word 98) code blocks, $(word 116) global numbers"
done
od -A d -t x1 -N 16 "$work/setup.obs"

# A script with errors: numbered messages, exit 1, no object file.
cat > "$work/broken.rul" <<'SCRIPT'
number n;
program
  n = (1 + 2;
  n = undefined + 1;
endprogram
program endprogram
SCRIPT
if "$pvrc" compile -o "$work/broken.obs" "$work/broken.rul"; then
  echo "unexpected: the broken script compiled" >&2
  exit 1
fi
test ! -e "$work/broken.obs"
echo "broken.rul refused as expected"

"$pvrc" lib -o "$work/tools.obl" "$work/library.obs" "$work/host.obs"
echo "tools.obl: $(wc -c < "$work/tools.obl") bytes"

# From objects to the linked script: host.rul supplies HostQuery and the
# string loader that setup.rul calls.
"$pvrc" link -g -o "$work/setup.pvx" "$work/setup.obs" "$work/tools.obl"
for f in setup.pvx setup.dbg setup.map; do
  echo "$f: $(wc -c < "$work/$f") bytes"
done
echo "setup.map:"
cat "$work/setup.map"
echo "setup.dbg header:"
od -A d -t x1z -N 16 "$work/setup.dbg"

# Without the library HostQuery and the loader have no definition: 8411, and
# nothing is written.
rm "$work/setup.pvx" "$work/setup.map" "$work/setup.dbg"
if "$pvrc" link -o "$work/setup.pvx" "$work/setup.obs"; then
  echo "unexpected: a link with undefined functions succeeded" >&2
  exit 1
fi
if [ -e "$work/setup.pvx" ] || [ -e "$work/setup.map" ]; then
  echo "unexpected: a failed link left output" >&2
  exit 1
fi
echo "link without the library refused as expected"
