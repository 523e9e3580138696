#!/usr/bin/env bash
# The matrix walker example: "logicc walk" builds the matrix of
# walk_rungs.txt through the walker and lists the proxies it gives; the ADD
# box must read its two inputs and its output. Called by run.sh with the
# build directory.
set -euo pipefail
build=$(cd "${1:?usage: walk.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
out=$("$build/bin/logicc" walk "$here/walk_rungs.txt")
echo "$out"
grep -q '^3 rungs, 6 rows, 8 columns$' <<< "$out"
grep -q 'rung 1 row 0 column 2: 200 ADD  L1 R1 T0 B0  \[R 1 kind 3 size 2\]  \[const 5 kind 4 size 2\]  \[R 3 kind 3 size 2 out\]' <<< "$out"
echo "walk example: ok"
