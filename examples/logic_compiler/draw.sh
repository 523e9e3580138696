#!/usr/bin/env bash
# Ladder diagrams of the shipped blocks: "logicc draw" draws the block texts
# of the older family (a generation-3 group and a generation-2 group), a
# block file through the decompiler, and the newer family's ladder matrix
# texts and a block description's ladder with its declarations, each group into a folder with an index.html that shows its
# drawings. The pages stay in BUILD_DIR/drawings/ladder. Called by run.sh
# with the build directory.
set -euo pipefail
build=$(cd "${1:?usage: draw.sh BUILD_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
logicc="$build/bin/logicc"
out="$build/drawings/ladder"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"
"$logicc" draw --cpu MOX-1L -o "$out/gen3" ld_rungs.blk il_accum.blk timer_dint.blk \
  moves_search.blk il_direct.blk ld_to_il.blk search.blk
"$logicc" draw --cpu KVTC2-R1L -o "$out/gen2" jumps_kvtc2.blk counter_kvtc2.blk
"$logicc" compile --cpu MOX-1L -o "$work" ld_rungs.blk > /dev/null
"$logicc" draw --cpu MOX-1L -o "$out/decompiled" "$work/CONVEYOR.pdt"
"$logicc" draw -o "$out/newer" vesk/conveyor.lad vesk/batch.lad walk_rungs.txt vesk/press.txt
# One block alone: the SVG on standard output is well-formed enough to
# start as SVG does (the whole SVG is read: a reader that stops early would
# stop the host with a closed pipe).
"$logicc" draw --cpu MOX-1L ld_rungs.blk | sed -n 2p | grep -q '^<svg '
echo "ladder drawings: open $out/{gen3,gen2,decompiled,newer}/index.html"
