#!/usr/bin/env bash
# The ladder matrix example: "logicc matrix" builds a ladder block from the
# harness text matrix_rungs.txt and saves it; the saved block must hold the
# three rungs and the box. Called by run.sh with the build directory.
set -euo pipefail
build=$(cd "${1:?usage: matrix.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$build/bin/logicc" matrix "$here/matrix_rungs.txt" "$out/LADDER.blk"
grep -c '^RUNG ' "$out/LADDER.blk" | grep -qx 3
grep -q '^CELL 2 3 81 200 ' "$out/LADDER.blk"
grep -q 'text "LABEL4"' "$out/LADDER.blk"
echo "matrix example: ok"
