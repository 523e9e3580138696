#!/usr/bin/env bash
# script_compiler example: compiles the example scripts with `pvrc compile`
# (setup.rul with its include file and debug information, library.rul with
# warnings shown), shows the object file's header words, shows that a broken
# script is refused with numbered messages and no object file, then packs the
# objects into an object library with `pvrc lib`.
# Usage: run.sh BUILD_DIR   (BUILD_DIR holds bin/ and lib/)
set -euo pipefail
build=$(cd "${1:-../../build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
pvrc="$build/bin/pvrc"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$pvrc" compile -I "$here" -g -o "$work/setup.obs" "$here/setup.rul"
"$pvrc" compile -W 3 -o "$work/library.obs" "$here/library.rul"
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

"$pvrc" lib -o "$work/demo.obl" "$work/setup.obs" "$work/library.obs"
echo "demo.obl: $(wc -c < "$work/demo.obl") bytes"
