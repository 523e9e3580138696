#!/usr/bin/env bash
# Runs motionc on the shipped motion programs: check, compile, turn the
# program object back into text and compile that again (it must give the
# same object), the same for the largest valid program, check with rounding, and check a program of deliberate
# errors against the expected error list. Usage: run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
motionc="$build/bin/motionc"
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- check pick_place.txt"
"$motionc" check --defaults defaults.json pick_place.txt

echo "--- compile pick_place.txt"
"$motionc" compile --defaults defaults.json -o "$work/pick_place.json" pick_place.txt > /dev/null

echo "--- totext"
"$motionc" totext --defaults defaults.json "$work/pick_place.json" | tee "$work/again.txt"

echo "--- compile the text again: same program object"
"$motionc" compile --defaults defaults.json -o "$work/again.json" "$work/again.txt" > /dev/null
cmp "$work/pick_place.json" "$work/again.json"

echo "--- the largest valid program (254 blocks): compile, totext, compile again"
"$motionc" compile --defaults defaults.json -o "$work/largest.json" largest_valid.txt > /dev/null
"$motionc" totext --defaults defaults.json -o "$work/largest.txt" "$work/largest.json"
"$motionc" compile --defaults defaults.json -o - "$work/largest.txt" | cmp - "$work/largest.json"
echo "$(wc -c < "$work/largest.json") bytes of program file, same program again"

echo "--- check --comma 2 rounding.txt"
"$motionc" check --defaults defaults.json --comma 2 rounding.txt

echo "--- check errors.txt (errors expected)"
status=0
"$motionc" check --defaults defaults.json errors.txt > /dev/null 2> "$work/errors.out" || status=$?
cat "$work/errors.out"
if [ "$status" -ne 1 ]; then
  echo "expected exit status 1, got $status"
  exit 1
fi
diff -u errors.expected "$work/errors.out"
# Expects exit status 1 (a mistake in an input) from the command that
# follows, with its standard error containing the given text.
expect_failure() {
  local text=$1; shift
  local status=0
  "$@" > /dev/null 2> "$work/failure.out" || status=$?
  cat "$work/failure.out"
  if [ "$status" -ne 1 ] || ! grep -qF -- "$text" "$work/failure.out"; then
    echo "expected exit status 1 and '$text', got $status"
    exit 1
  fi
}

echo "--- a malformed defaults file is refused, naming the field (failure expected)"
sed 's/"Decimals": 3}/"Decimals": "3"}/' defaults.json > "$work/malformed.json"
expect_failure "malformed.json: PositionLimits.Decimals: expected an integer" \
  "$motionc" check --defaults "$work/malformed.json" pick_place.txt

echo "--- a DIN group outside 0 to 20 ends the check: nothing written (failure expected)"
sed 's/"FuncNo": 4,  "DinGroup": 2/"FuncNo": 4,  "DinGroup": 21/' defaults.json > "$work/bad_din.json"
expect_failure "run-time error 9" \
  "$motionc" compile --defaults "$work/bad_din.json" -o "$work/bad.json" pick_place.txt
if [ -e "$work/bad.json" ]; then
  echo "a program object was written after a run-time failure"
  exit 1
fi

echo "--- plot: the paths as SVG (up to the first error for errors.txt)"
plots="$build/drawings/motion"
mkdir -p "$plots"
"$motionc" plot --defaults defaults.json -o "$plots/pick_place.svg" pick_place.txt
"$motionc" plot --defaults defaults.json --plane XZ -o "$plots/pick_place_xz.svg" pick_place.txt
"$motionc" plot --defaults defaults.json -o "$plots/contour.svg" contour.txt
# One arc in each plane (G17, G18, G19), seen from each plane.
for plane in XY XZ YZ; do
  "$motionc" plot --defaults defaults.json --plane "$plane" -o "$plots/planes_$plane.svg" planes.txt
done
status=0
"$motionc" plot --defaults defaults.json -o "$plots/errors.svg" errors.txt 2> /dev/null || status=$?
[ "$status" -eq 1 ] || { echo "expected exit status 1 from plot errors.txt, got $status"; exit 1; }
grep -q 'drawn up to line 2' "$plots/errors.svg"
echo "motion plots: open $plots/{pick_place,pick_place_xz,contour,planes_XY,planes_XZ,planes_YZ,errors}.svg"

echo "--- motion_compiler examples: all as expected"
