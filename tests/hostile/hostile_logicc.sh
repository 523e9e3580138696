# The hostile runs of logicc's file sets (sourced by hostile_runs.sh, with
# its helpers): debug files as outputs, a stop at every create and rename
# point of every command, failing renames, concurrent runs on one set.

# ---- debug files are outputs of their runs -----------------------------------
fresh "debug files are outputs of their runs"
cp "$lx/walk_rungs.txt" LADDER.Txc
cp "$lx/walk_rungs.txt" .
"$logicc" compile --cpu MOX-1L ld_rungs.blk > /dev/null 2>&1 || fail "setup"
expect_refused "also an input" env VornLogFile=1 "$logicc" walk LADDER.Txc
expect_refused "written twice" env DecompTextFile=1 "$logicc" decompile --cpu MOX-1L -o CONVEYOR.Txt CONVEYOR.pdt
echo earlier > CONVEYOR.Txt
expect_refused "written twice" env DecompTextFile=1 "$logicc" decompile --cpu MOX-1L -o CONVEYOR.Txt CONVEYOR.pdt
expect_done "$logicc" decompile --cpu MOX-1L -o CONVEYOR.Txt CONVEYOR.pdt
grep -q "block CONVEYOR" CONVEYOR.Txt || fail "the text was not written"
expect_done env VornLogFile=1 "$logicc" walk walk_rungs.txt
[ -s LADDER.Txc ] && ! cmp -s LADDER.Txc walk_rungs.txt || fail "the walk's log was not written"
expect_refused "File too large" limited env VornLogFile=1 "$logicc" walk walk_rungs.txt
[ "$(grep -c 'File too large' "$root/err")" -eq 1 ] || fail "the refused log is not said once"

# ---- a stop at every create and rename point ---------------------------------
# every_stop SETUP COMMAND...: SETUP (a function) puts the folder as each run
# needs it. A stop after the N-th temporary is created ends the run with the
# signal and the folder as it was; a stop after the N-th rename finds the
# run's files in place, and the run ends with its own status (0).
every_stop() {
  local setup=$1 n k before
  shift
  for ((n = 1; n <= 12; n++)); do
    $setup
    before=$(snapshot)
    run env PLC_TEST_SIGNAL_AT=2:create:$n "$@"
    [ "$status" -eq 0 ] && break
    if [ "$status" -ne 130 ]; then
      fail "create:$n: expected stopped with 130, exit $status"
      return
    fi
    [ "$(snapshot)" = "$before" ] || fail "create:$n: the folder changed"
  done
  [ "$n" -gt 1 ] || fail "no create point stops the run"
  for ((k = 1; k < n; k++)); do
    $setup
    touch "$root/mark"
    run env PLC_TEST_SIGNAL_AT=15:rename:$k "$@"
    [ "$status" -eq 0 ] || fail "rename:$k: expected done, exit $status"
    [ -z "$(temporaries)" ] || fail "rename:$k: a temporary is left: $(temporaries)"
  done
}
nothing() { :; }
fresh_archive() { cp "$lx/project.zip" p.zip; }
fresh "a stop at every create and rename point of every logicc command"
cp -r "$lx/vesk" vesk
cp "$lx/walk_rungs.txt" .
"$logicc" compile --cpu MOX-1L ld_rungs.blk > /dev/null 2>&1 || fail "setup"
every_stop nothing "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
every_stop nothing "$logicc" format --cpu MOX-1L -o f.blk ld_rungs.blk
every_stop nothing env DecompTextFile=1 "$logicc" decompile --cpu MOX-1L -o back.blk CONVEYOR.pdt
every_stop nothing "$logicc" compile-c --cpu MOX-1L -o ext MOTOR "$lx/motor_ctl.exe"
every_stop nothing "$logicc" rung --cpu MOX-1L ld_rungs.blk 2
every_stop fresh_archive "$logicc" zipsum p.zip
every_stop nothing env VornLogFile=1 "$logicc" matrix matrix_rungs.txt m.blk
every_stop nothing env VornLogFile=1 "$logicc" walk walk_rungs.txt
every_stop nothing "$logicc" draw --cpu MOX-1L -o drawn CONVEYOR.pdt search.blk
files_only=1
every_stop nothing "$logicc" vesk-pdt -o vout vesk/conveyor.txt vesk/lamps.txt
every_stop nothing "$logicc" vesk-ext -o vout vesk/filter.txt vesk/filter.bin
files_only=

# ---- a failing rename keeps the earlier set ----------------------------------
fresh "a failing rename keeps the earlier set"
"$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk > /dev/null 2>&1 || fail "setup"
"$logicc" draw --cpu MOX-1L -o drawn ld_rungs.blk search.blk > /dev/null 2>&1 || fail "setup"
sed -i 's/AND %I2/AND %I2\n  AND %I4/' ld_rungs.blk
for k in 1 2 3 4; do
  expect_refused "Input/output error" env PLC_TEST_FAIL_AT=rename:$k "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
done
for k in 1 2 3; do
  expect_refused "Input/output error" env PLC_TEST_FAIL_AT=rename:$k "$logicc" draw --cpu MOX-1L -o drawn ld_rungs.blk search.blk
done
# A rung map that is not the block file's own is not used.
"$logicc" compile --cpu MOX-1L -o v2 ld_rungs.blk > /dev/null 2>&1 || fail "setup"
cp v2/CONVEYOR.nob CONVEYOR.nob
sed -i 's/  AND %I4//' ld_rungs.blk
expect_refused "error 8299" "$logicc" rung --cpu MOX-1L ld_rungs.blk 2
grep -q "does not belong to" "$root/err" || fail "the foreign rung map is not named"
expect_done "$logicc" draw --cpu MOX-1L -o d.svg CONVEYOR.pdt
grep -q "belongs to another block file" d.svg || fail "draw used a foreign rung map"

# ---- concurrent runs on one output set ---------------------------------------
fresh "concurrent runs of two versions onto one set"
mkdir a b ref_a ref_b out
cp ld_rungs.blk a/
sed 's/AND %I2/AND %I2\n  AND %I4/' ld_rungs.blk > b/ld_rungs.blk
"$logicc" compile --cpu MOX-1L -o ref_a a/ld_rungs.blk > /dev/null 2>&1 || fail "setup"
"$logicc" compile --cpu MOX-1L -o ref_b b/ld_rungs.blk > /dev/null 2>&1 || fail "setup"
"$logicc" draw --cpu MOX-1L -o ref_a a/ld_rungs.blk > /dev/null 2>&1 || fail "setup"
"$logicc" draw --cpu MOX-1L -o ref_b b/ld_rungs.blk > /dev/null 2>&1 || fail "setup"
one_set() {  # one_set FILE...: the files in out are all ref_a's or all ref_b's
  local v f same
  for v in ref_a ref_b; do
    same=1
    for f in "$@"; do cmp -s "out/$f" "$v/$f" || same=; done
    [ -n "$same" ] && return 0
  done
  return 1
}
for round in 1 2 3 4; do
  pids=()
  for v in a b a; do
    "$logicc" compile --cpu MOX-1L -o out $v/ld_rungs.blk > /dev/null 2>&1 & pids+=($!)
    "$logicc" draw --cpu MOX-1L -o out $v/ld_rungs.blk > /dev/null 2>&1 & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || fail "round $round: a concurrent run failed"; done
  one_set CONVEYOR.pdt CONVEYOR.nob || fail "round $round: the block file and rung map of two runs"
  one_set CONVEYOR.svg index.html || fail "round $round: the drawing and index of two runs"
done
[ -z "$(find . -mindepth 1 -name '.*')" ] || fail "temporaries left: $(find . -mindepth 1 -name '.*')"
