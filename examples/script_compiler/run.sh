#!/usr/bin/env bash
# script_compiler example: packs two small member files into an object
# library with `pvrc lib` and shows the library's bytes; then compiles the
# shipped scripts setup.rul (with setup.rh), library.rul and host.rul, packs
# library.obs and host.obs into tools.obl and links setup.obs with the library
# and debug information into setup.pvx, setup.dbg and setup.map.
# Usage: run.sh BUILD_DIR   (BUILD_DIR holds bin/ and lib/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-../../build}" && pwd)
pvrc="$build/bin/pvrc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'first member\n' > "$work/first.obs"
printf 'second\n' > "$work/second.obs"
"$pvrc" lib -o "$work/demo.obl" "$work/first.obs" "$work/second.obs"
echo "demo.obl: $(wc -c < "$work/demo.obl") bytes (12 header + 2 x 10 + 19 names + 20 members)"
od -A d -t x1z "$work/demo.obl"

# A library never replaces one of its own inputs.
if "$pvrc" lib -o "$work/first.obs" "$work/first.obs"; then
  echo "unexpected: the library overwrote its input" >&2
  exit 1
fi
echo "refused as expected"

# From sources to a linked script.
echo
"$pvrc" compile -g -I "$here" -o "$work/setup.obs" "$here/setup.rul"
"$pvrc" compile -g -o "$work/library.obs" "$here/library.rul"
"$pvrc" compile -g -o "$work/host.obs" "$here/host.rul"
"$pvrc" lib -o "$work/tools.obl" "$work/library.obs" "$work/host.obs"
"$pvrc" link -g -o "$work/setup.pvx" "$work/setup.obs" "$work/tools.obl"
for f in setup.obs tools.obl setup.pvx setup.dbg setup.map; do
  echo "$f: $(wc -c < "$work/$f") bytes"
done
echo "setup.map:"
cat "$work/setup.map"
echo "setup.dbg header:"
od -A d -t x1z -N 16 "$work/setup.dbg"

# Without the library, HostQuery has no definition: 8411, and nothing is
# written.
rm "$work/setup.pvx" "$work/setup.map" "$work/setup.dbg"
if "$pvrc" link -o "$work/setup.pvx" "$work/setup.obs"; then
  echo "unexpected: a link with undefined functions succeeded" >&2
  exit 1
fi
if [ -e "$work/setup.pvx" ] || [ -e "$work/setup.map" ]; then
  echo "unexpected: a failed link left output" >&2
  exit 1
fi
echo "refused as expected"
