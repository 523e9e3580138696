#!/usr/bin/env bash
# script_compiler example: packs two small member files into an object
# library with `pvrc lib` and shows the library's bytes. (The compiler and the
# linker are not built yet; `pvrc compile` and `pvrc link` say so.)
# Usage: run.sh BUILD_DIR   (BUILD_DIR holds bin/ and lib/)
set -euo pipefail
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
