#!/usr/bin/env bash
# Runs logicc's newer-family commands on the shipped block descriptions:
# block files (.pdt, .lnk, .fix) of a parameterized block and of a function
# block, the .ext package of an external C block, and a refused block.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
logicc="$build/bin/logicc"
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- vesk-pdt pump.txt"
"$logicc" vesk-pdt -o "$work" "$here/pump.txt"
ls "$work/logic/LDPROG1/Pump"

echo "--- vesk-pdt motor_fb.txt"
"$logicc" vesk-pdt -o "$work" "$here/motor_fb.txt"
od -A d -t x1 "$work/logic/LDPROG1/MotorFB/MotorFB.pdt" | head -3

echo "--- vesk-ext filter.txt filter.bin"
"$logicc" vesk-ext -o "$work" "$here/filter.txt" "$here/filter.bin"
ls "$work/logic/LDPROG1/Filter"

echo "--- a parameter name too long for the block file (refused)"
printf 'name Bad\nparam %s Out 2 16\n' "ThisParameterNameIsFarTooLongForTheBlockFile" > "$work/bad.txt"
if "$logicc" vesk-pdt -o "$work" "$work/bad.txt"; then
  echo "expected a refusal" >&2
  exit 1
fi
test ! -e "$work/logic/LDPROG1/Bad/Bad.pdt"
echo "--- newer-family examples done"
