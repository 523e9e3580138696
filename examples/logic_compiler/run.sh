#!/usr/bin/env bash
# Runs logicc on the shipped blocks: compiles the ladder and instruction-list
# blocks for a generation-3 CPU and a generation-2 CPU, shows the start of a
# block file and its rung map, checks that the text form reads back as it
# was written, and shows three refusals (bad text, IL on a CPU without IL,
# a block too large for its CPU) that leave no block file behind; decompiles
# block files (a generation-2 timer and counter, a search and a BOOL move
# among them, and the two IL blocks) back to text and compiles that text to
# the same block file; converts an LD block to IL (--type 3) and round-trips
# its branches, and shows a box followed by a contact converted with its
# meaning kept.
# Usage: run.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
logicc="$build/bin/logicc"
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "--- compile for MOX-1L (generation 3)"
"$logicc" compile --cpu MOX-1L -o "$work" ld_rungs.blk il_accum.blk timer_dint.blk \
  moves_search.blk il_direct.blk

echo "--- CONVEYOR.pdt: preamble and block header, then the code"
od -A d -t x1 "$work/CONVEYOR.pdt" | head -4
echo "--- CONVEYOR.nob: header and one record per rung (start, length, item, 2002)"
od -A d -t u2 -j 48 "$work/CONVEYOR.nob"

echo "--- compile for KVTC2-R1L (generation 2)"
"$logicc" compile --cpu KVTC2-R1L -o "$work" ld_rungs.blk counter_kvtc2.blk

echo "--- the text form reads back as written"
"$logicc" format --cpu MOX-1L timer_dint.blk > "$work/again.blk"
"$logicc" format --cpu MOX-1L "$work/again.blk" | diff -u "$work/again.blk" -

echo "--- decompile: block file -> text -> block file, the same bytes"
# round_trip CPU TEXT BLOCK: compiles TEXT, decompiles the block file,
# compiles that text to the same bytes and decompiles it to the same text.
round_trip() {
  local cpu=$1 text=$2 block=$3
  mkdir -p "$work/$cpu/back" "$work/$cpu/again"
  "$logicc" compile --cpu "$cpu" -o "$work/$cpu" "$text" > /dev/null
  "$logicc" decompile --cpu "$cpu" -o "$work/$cpu/back/$block.blk" "$work/$cpu/$block.pdt"
  "$logicc" compile --cpu "$cpu" -o "$work/$cpu/back" "$work/$cpu/back/$block.blk" > /dev/null
  cmp "$work/$cpu/$block.pdt" "$work/$cpu/back/$block.pdt"
  "$logicc" decompile --cpu "$cpu" -o "$work/$cpu/again/$block.blk" "$work/$cpu/back/$block.pdt"
  diff -u "$work/$cpu/back/$block.blk" "$work/$cpu/again/$block.blk"
  echo "$cpu $block: identical block files and texts"
}
round_trip MOX-1L ld_rungs.blk CONVEYOR
cat "$work/MOX-1L/back/CONVEYOR.blk"
round_trip KVTC2-R1L ld_rungs.blk CONVEYOR
# The generation-2 timer and counter come back without their outputs (not
# in the code) and the counter without its power-flow input: the compiler
# reads that shape to the same code.
round_trip KVTC2-R1L counter_kvtc2.blk PACKER
cat "$work/KVTC2-R1L/back/PACKER.blk"
# The search comes back with its index output only, the BOOL move whole.
round_trip MOX-1L search.blk FINDER
cat "$work/MOX-1L/back/FINDER.blk"

# The IL blocks: hint records, accumulator loads and stores, the ENO
# stores and the IL-direct functions come back as the IL instructions
# they stand for, with the block's accumulator regions.
round_trip MOX-1L il_accum.blk MIXER
cat "$work/MOX-1L/back/MIXER.blk"
round_trip MOX-1L il_direct.blk CHECKS
cat "$work/MOX-1L/back/CHECKS.blk"

echo "--- block moves, block clear, a DINT search and a drum (generation 3)"
"$logicc" compile --cpu MOX-1L -o "$work" moves_kvtc3.blk
echo "--- a generation-2 jump, MCR, call and block move, round-tripped"
round_trip KVTC2-R1L jumps_kvtc2.blk JUMPER
cat "$work/KVTC2-R1L/back/JUMPER.blk"

echo "--- an LD block converted to IL (--type 3): an IL block file, no rung map"
mkdir -p "$work/il/back"
"$logicc" compile --cpu MOX-1L --type 3 -o "$work/il" ld_to_il.blk
test ! -e "$work/il/PRESS.nob"
echo "block language (header byte 12): $(od -A n -t u1 -j 36 -N 1 "$work/il/PRESS.pdt")"
echo "--- a block without accumulator regions converts in logicc's defaults"
"$logicc" compile --cpu MOX-1L --type 3 -o "$work/il" ld_rungs.blk
echo "--- nested branches and a coil chain converted, decompiled as IL, compiled to the same bytes"
awk 'BEGIN { print "block BRANCHES main ld" } /^rung/ { on = 1 } on { print } /^  STN/ { exit }' ld_to_il.blk > "$work/il/BRANCHES.blk"
"$logicc" compile --cpu MOX-1L --type 3 -o "$work/il" "$work/il/BRANCHES.blk" > /dev/null
"$logicc" decompile --cpu MOX-1L -o "$work/il/back/BRANCHES.blk" "$work/il/BRANCHES.pdt"
cat "$work/il/back/BRANCHES.blk"
"$logicc" compile --cpu MOX-1L -o "$work/il/back" "$work/il/back/BRANCHES.blk" > /dev/null
cmp "$work/il/BRANCHES.pdt" "$work/il/back/BRANCHES.pdt"
echo "BRANCHES: identical block files"
echo "--- a box followed by a contact, converted: the contact works on the box's ENO"
cat > "$work/il/BOXFLOW.blk" <<'BLOCK'
block BOXFLOW main ld
rung
  LD %I6
  ADD %R1 %R2 -> %R3
  AND %I9
  ST %Q6
BLOCK
"$logicc" compile --cpu MOX-1L --type 3 -o "$work/il" "$work/il/BOXFLOW.blk" > /dev/null
"$logicc" decompile --cpu MOX-1L "$work/il/BOXFLOW.pdt" > "$work/il/back/BOXFLOW.blk"
cat "$work/il/back/BOXFLOW.blk"
# The conversion label ends the skipped box and ENO (%M1001) is loaded
# behind it; the contact and the coil come after, so Q6 is I6 AND the add's
# ENO AND I9.
grep -A 3 '^  LBL' "$work/il/back/BOXFLOW.blk" | tr -d '\n' |
  grep -q 'LBL 1  LD %M1001  AND %I9  ST %Q6'
echo "BOXFLOW: the contact after the box is kept (Q6 = I6 AND ENO AND I9)"

# refused STATUS TEXT COMMAND... (refused.sh)
. "$here/refused.sh"

echo "--- refused: a bad operand"
refused 1 "bad_operand.blk:5:" "$logicc" compile --cpu MOX-1L -o "$work" bad_operand.blk
test ! -e "$work/BAD.pdt"

echo "--- refused: IL on a generation-2 CPU of rack code 4"
refused 1 "error 8273" "$logicc" compile --cpu KVTC2-R4L -o "$work" il_accum.blk

echo "--- refused: larger than MOX-1T allows"
rm -f "$work/MIXER.pdt"
refused 1 "error 8272" "$logicc" compile --cpu MOX-1T -o "$work" il_accum.blk
test ! -e "$work/MIXER.pdt"

echo "--- refused: a block file cut off inside an instruction"
head -c 149 "$work/MOX-1L/CONVEYOR.pdt" > "$work/CUT.pdt"
refused 1 "error 8271" "$logicc" decompile --cpu MOX-1L "$work/CUT.pdt"

echo "--- refused: an unknown CPU"
refused 2 "unknown CPU definition" "$logicc" compile --cpu NOSUCH -o "$work" ld_rungs.blk

echo "--- a ladder block from a harness text (matrix.sh)"
bash "$here/matrix.sh" "$build"
echo "--- the matrix walker over a ladder text (walk.sh)"
bash "$here/walk.sh" "$build"
echo "--- ladder diagrams as SVG (draw.sh)"
bash "$here/draw.sh" "$build"
echo "--- external C block, one rung recompiled, archive checksum field (extc.sh)"
bash "$here/extc.sh" "$build"
bash "$here/vesk/run.sh" "$build"
echo "done"
