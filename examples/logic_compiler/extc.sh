#!/usr/bin/env bash
# Runs logicc on three roads of the older family: an external C block whose
# image becomes the block file's code (and comes back out of the
# decompiler), one rung of a ladder block recompiled in place (the same
# bytes as a whole compile of the edited block), and the checksum field
# stamped into a project archive, read back and listed. Each road also shows
# a refusal that leaves its file as it was.
# Usage: extc.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: extc.sh BUILD_DIR}" && pwd)
logicc="$build/bin/logicc"
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# refused STATUS TEXT COMMAND... (refused.sh)
. "$here/refused.sh"

echo "--- external C block: motor_ctl.exe (3 pages, 100 bytes in the last) into MOTOR_CTL.pdt"
"$logicc" compile-c --cpu MOX-1L -o "$work" MOTOR_CTL motor_ctl.exe
echo "preamble (type 15) and block header (language 3 at byte 36, groups 0x00280000):"
od -A d -t x1 -N 96 "$work/MOTOR_CTL.pdt"
# The code area is the image as far as its header counts: 1124 of 1200 bytes.
head -c 1124 motor_ctl.exe > "$work/image"
tail -c +145 "$work/MOTOR_CTL.pdt" | cmp - "$work/image"
test ! -e "$work/MOTOR_CTL.nob"
echo "code area = the first 1124 bytes of the image; no rung map"

echo "--- decompiled: the image comes back out (MOTOR_CTL.cex)"
refused 2 "an external C block (image of 1124 bytes)" \
  "$logicc" decompile --cpu MOX-1L "$work/MOTOR_CTL.pdt"
"$logicc" decompile --cpu MOX-1L -o "$work/MOTOR_CTL.cex" "$work/MOTOR_CTL.pdt"
cmp "$work/MOTOR_CTL.cex" "$work/image"
echo "MOTOR_CTL.cex is the image"

echo "--- refused: an image shorter than its header says"
head -c 1000 motor_ctl.exe > "$work/short.exe"
refused 1 "not compiled" "$logicc" compile-c --cpu MOX-1L -o "$work" SHORT "$work/short.exe"
test ! -e "$work/SHORT.pdt"

echo "--- one rung recompiled in place: rung 1 of CONVEYOR stores %Q5 instead of %Q1"
mkdir "$work/lad" "$work/whole"
cp ld_rungs.blk "$work/lad/conveyor.blk"
"$logicc" compile --cpu MOX-1L "$work/lad/conveyor.blk" > /dev/null
sed 's/ST %Q1/ST %Q5/' ld_rungs.blk > "$work/lad/conveyor.blk"
"$logicc" rung --cpu MOX-1L "$work/lad/conveyor.blk" 1
"$logicc" compile --cpu MOX-1L -o "$work/whole" "$work/lad/conveyor.blk" > /dev/null
cmp "$work/lad/CONVEYOR.pdt" "$work/whole/CONVEYOR.pdt"
cmp "$work/lad/CONVEYOR.nob" "$work/whole/CONVEYOR.nob"
echo "the same block file and rung map as a whole compile of the edited block"

echo "--- refused: a rung that grew no longer fits"
cp "$work/lad/CONVEYOR.pdt" "$work/pdt.before"
sed 's/ANDN %M9/ANDN %M9\n  AND %I3/' ld_rungs.blk > "$work/lad/conveyor.blk"
refused 1 "not recompiled" "$logicc" rung --cpu MOX-1L "$work/lad/conveyor.blk" 1
cmp "$work/lad/CONVEYOR.pdt" "$work/pdt.before"

echo "--- project archive: the entries and the first four bytes of their data"
cp project.zip "$work/project.zip"
"$logicc" zipsum --list "$work/project.zip"
echo "--- the checksum field stamped, then read back"
"$logicc" zipsum "$work/project.zip"
"$logicc" zipsum --read "$work/project.zip"
if command -v unzip > /dev/null; then unzip -tq "$work/project.zip"; fi

echo "--- refused: an archive already stamped, and one cut off"
cp "$work/project.zip" "$work/stamped.zip"
refused 1 "already stamped" "$logicc" zipsum "$work/project.zip"
cmp "$work/project.zip" "$work/stamped.zip"
head -c 600 project.zip > "$work/cut.zip"
refused 1 "cut off" "$logicc" zipsum "$work/cut.zip"
head -c 600 project.zip | cmp - "$work/cut.zip"
test ! -e "$work/cut.zip.~new"
