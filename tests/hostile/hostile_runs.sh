#!/usr/bin/env bash
# The hosts under hostile runs: each case names the class of its outcome and
# the script checks it.
#   done     exit 0, and what the case says was written is there
#   refused  exit 1 or 2, standard error names the reason, and the folder is
#            as it was (every file's bytes, kind and mode; no temporary)
#   stopped  exit 128 + the signal, and the folder is as it was
# Stops are raised at exact points through the staged files' seam
# (PLC_TEST_SIGNAL_AT=SIGNAL:create|rename:N), never raced.
# Usage: hostile_runs.sh BIN_DIR   (the build's bin folder: logicc, pvrc,
#                                   motionc and their data files)
set -uo pipefail
bin=$(cd "${1:?usage: hostile_runs.sh BIN_DIR}" && pwd)
top=$(cd "$(dirname "$0")/../.." && pwd)
logicc=$bin/logicc pvrc=$bin/pvrc motionc=$bin/motionc
lx=$top/examples/logic_compiler sx=$top/examples/script_compiler mx=$top/examples/motion_compiler
# A memory file system when there is one: the runs flush every file they
# write, which on a disk costs most of the suite's time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then root=$(mktemp -d -p /dev/shm); else root=$(mktemp -d); fi
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
export LANG=C LC_ALL=C
unset VornLogFile PLC_TEST_SIGNAL_AT
failures=0 cases=0

fail() {
  echo "FAIL [$name] ${command:-}: $*"
  sed 's/^/    stderr: /' "$root/err" | head -5
  failures=$((failures + 1))
}

# A fresh folder for each case, with the inputs most cases take.
fresh() {
  name=$1
  cases=$((cases + 1))
  w=$root/case$cases
  mkdir "$w" && cd "$w" || exit 2
  cp "$lx/ld_rungs.blk" "$lx/search.blk" "$lx/matrix_rungs.txt" "$lx/project.zip" .
  cp "$sx/library.rul" "$sx/host.rul" .
  cp "$mx/pick_place.txt" "$mx/defaults.json" .
}

# What the folder holds: names (dot files included), kinds, modes, sizes and
# the bytes of each regular file.
# files_only=1: folders are left out (see the vesk-pdt cases).
snapshot() {
  local skip=()
  [ -n "${files_only:-}" ] && skip=(! -type d)
  find . -mindepth 1 "${skip[@]}" -printf '%p %y %m %s %l\n' | LC_ALL=C sort
  find . -mindepth 1 -type f -exec md5sum {} + 2>/dev/null | LC_ALL=C sort -k2
}

# Runs the command (with a deadline) and keeps its status and stderr. The
# word "limited" first: under a file-size limit of 0 bytes, standard error
# through a pipe the limit does not reach.
run() {
  command=$*
  if [ "$1" = limited ]; then
    shift
    timeout -s KILL 30 bash -c 'ulimit -f 0; exec "$@"' - "$@" 2>&1 > /dev/null | cat > "$root/err"
    status=${PIPESTATUS[0]}
    return
  fi
  timeout -s KILL 30 "$@" > "$root/out" 2> "$root/err"
  status=$?
}

temporaries() { find . -mindepth 1 -name '.*' -newer "$root/mark" | grep -v '^./.capture'; }

expect_done() {  # expect_done COMMAND...
  touch "$root/mark"
  run "$@"
  [ "$status" -eq 0 ] || fail "expected done, exit $status"
  [ -z "$(temporaries)" ] || fail "a temporary is left: $(temporaries)"
}

expect_refused() {  # expect_refused REASON COMMAND...
  local reason=$1
  shift
  local before
  before=$(snapshot)
  run "$@"
  [ "$status" -eq 1 ] || [ "$status" -eq 2 ] || fail "expected refused, exit $status"
  grep -qF -- "$reason" "$root/err" || fail "the reason '$reason' is not named"
  [ "$(snapshot)" = "$before" ] || fail "the folder changed"
}

expect_stopped() {  # expect_stopped STATUS COMMAND...
  local want=$1
  shift
  local before
  before=$(snapshot)
  run "$@"
  [ "$status" -eq "$want" ] || fail "expected stopped with $want, exit $status"
  [ "$(snapshot)" = "$before" ] || fail "the folder changed"
}

# ---- done -------------------------------------------------------------------
fresh "logicc compile of two blocks"
expect_done "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
[ -s CONVEYOR.pdt ] && [ -s CONVEYOR.nob ] && [ -s FINDER.pdt ] || fail "block files missing"

fresh "pvrc compile, lib and link"
expect_done "$pvrc" compile library.rul host.rul
expect_done "$pvrc" lib -o lib.obl library.obs host.obs
expect_done "$pvrc" link -o out.pvx host.obs lib.obl
[ -s out.pvx ] && [ -s out.map ] || fail "linked files missing"

fresh "motionc compile"
expect_done "$motionc" compile --defaults defaults.json -o p.json pick_place.txt
[ -s p.json ] || fail "program object missing"

fresh "objects through a pipe"
"$pvrc" compile -o l.obs library.rul 2> /dev/null || fail "setup"
expect_done bash -c 'cat l.obs | exec "$@" /dev/stdin' - "$pvrc" link -o piped.pvx
expect_done bash -c 'cat l.obs | exec "$@" /dev/stdin' - "$pvrc" lib -o piped.obl
[ -s piped.pvx ] && [ -s piped.obl ] || fail "outputs of piped objects missing"

fresh "names of the longest length (255 bytes)"
long=$(printf 'n%.0s' $(seq 1 251))
expect_done "$logicc" format --cpu MOX-1L -o "$long.blk" ld_rungs.blk
expect_done "$pvrc" compile -o "$long.obs" library.rul
expect_done "$motionc" compile --defaults defaults.json -o "$long.txt" pick_place.txt
[ -s "$long.blk" ] && [ -s "$long.obs" ] && [ -s "$long.txt" ] || fail "long-named outputs missing"
expect_done "$pvrc" compile -o "$long.obs" library.rul  # and replaced

fresh "names that are no UTF-8"
cp library.rul "$(printf 'src\xe9.rul')"
expect_done "$pvrc" compile -o "$(printf 'out\xff.obs')" "$(printf 'src\xe9.rul')"
expect_done "$logicc" format --cpu MOX-1L -o "$(printf 'f\xfe.blk')" ld_rungs.blk
[ -s "$(printf 'out\xff.obs')" ] && [ -s "$(printf 'f\xfe.blk')" ] || fail "outputs missing"

fresh "an output that is a link is written through and stays a link"
echo earlier > target.blk
ln -s target.blk link.blk
expect_done "$logicc" format --cpu MOX-1L -o link.blk ld_rungs.blk
[ -L link.blk ] && ! grep -q earlier target.blk || fail "the link was replaced or not followed"

fresh "a signal after the last rename leaves a done run"
echo earlier > out.obs
expect_done env PLC_TEST_SIGNAL_AT=2:rename:1 "$pvrc" compile -o out.obs library.rul
grep -q earlier out.obs && fail "the object was not written"
expect_done env PLC_TEST_SIGNAL_AT=15:rename:1 "$pvrc" link -o out.pvx out.obs
expect_done env PLC_TEST_SIGNAL_AT=2:rename:1 "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
[ -s FINDER.nob ] || fail "the batch was parted by the stop"

fresh "eight concurrent runs onto one output"
"$pvrc" compile -o ref.obs library.rul 2> "$root/err" || fail "reference compile"
pids=()
for i in 1 2 3 4 5 6 7 8; do "$pvrc" compile -o one.obs library.rul 2> /dev/null & pids+=($!); done
for p in "${pids[@]}"; do wait "$p" || fail "a concurrent compile failed"; done
cmp -s ref.obs one.obs || fail "the object of concurrent compiles differs"
pids=()
for i in 1 2 3 4 5 6 7 8; do
  "$logicc" compile --cpu MOX-1L ld_rungs.blk > /dev/null 2>&1 & pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || fail "a concurrent block compile failed"; done
[ -z "$(find . -mindepth 1 -name '.*')" ] || fail "temporaries left: $(find . -mindepth 1 -name '.*')"

# ---- refused, nothing changed ------------------------------------------------
fresh "an output is never an input"
"$pvrc" compile library.rul 2> "$root/err" || fail "setup"
ln library.rul hard.rul
ln -s ld_rungs.blk alias.blk
cp matrix_rungs.txt LADDER.Txd
expect_refused "would replace" "$pvrc" compile -o hard.rul library.rul
expect_refused "would replace" "$pvrc" link -o library.obs library.obs
expect_refused "also an input" "$logicc" format --cpu MOX-1L -o alias.blk ld_rungs.blk
expect_refused "also an input" "$logicc" matrix matrix_rungs.txt matrix_rungs.txt
expect_refused "also an input" env VornLogFile=1 "$logicc" matrix LADDER.Txd out.blk
expect_refused "is also an input" "$motionc" compile --defaults defaults.json -o pick_place.txt pick_place.txt

fresh "folders and FIFOs as outputs"
mkdir dir.blk dir.obs
mkfifo fifo.blk fifo.obs
expect_refused "is a directory" "$logicc" format --cpu MOX-1L -o dir.blk ld_rungs.blk
expect_refused "not a regular file" "$logicc" format --cpu MOX-1L -o fifo.blk ld_rungs.blk
expect_refused "dir.obs" "$pvrc" compile -o dir.obs library.rul
expect_refused "fifo.obs" "$pvrc" compile -o fifo.obs library.rul
expect_refused "nothing written" "$logicc" matrix matrix_rungs.txt fifo.blk

fresh "a full device and a file-size limit"
"$logicc" compile --cpu MOX-1L ld_rungs.blk > /dev/null 2>&1 || fail "setup"
"$pvrc" compile -o out.obs library.rul 2> /dev/null || fail "setup"
sed -i 's/AND %I2/AND %I3/' ld_rungs.blk
expect_refused "not a regular file" "$logicc" format --cpu MOX-1L -o /dev/full ld_rungs.blk
expect_refused "No space left on device" bash -c 'exec "$@" > /dev/full' - "$logicc" format --cpu MOX-1L ld_rungs.blk
mkdir outdir
expect_refused "CONVEYOR.nob: File too large" limited "$logicc" compile --cpu MOX-1L -o outdir ld_rungs.blk
expect_refused "File too large" limited "$pvrc" compile -o out.obs host.rul
expect_refused "File too large" limited "$logicc" matrix matrix_rungs.txt m.blk
# vesk-pdt makes its output folders before it compiles: a refused run
# leaves them (empty); only files are compared for its cases.
cp -r "$lx/vesk" vesk
files_only=1
expect_refused "Conveyor.pdt: File too large" limited "$logicc" vesk-pdt -o vesk vesk/conveyor.txt
files_only=
"$logicc" compile-c --cpu MOX-1L -o ext MOTOR "$lx/motor_ctl.exe" > /dev/null 2>&1 || fail "setup"
expect_refused "MOTOR.cex: File too large" limited env DecompTextFile=1 "$logicc" decompile --cpu MOX-1L -o back.txt ext/MOTOR.pdt
expect_refused "File too large" limited "$motionc" compile --defaults defaults.json -o p.json pick_place.txt
expect_refused "standard output" bash -c 'exec "$@" > /dev/full' - "$pvrc" compile -o - library.rul

fresh "empty, cut and garbage inputs"
: > empty.blk
head -c 40 ld_rungs.blk > cut.blk
head -c 3000 /dev/urandom | base64 > garbage.blk
head -c 300 /dev/urandom > garbage.obs
: > empty.txt
echo EARLIER > m.blk
"$logicc" compile --cpu MOX-1L -o pdt ld_rungs.blk > /dev/null 2>&1 || fail "setup"
head -c 50 pdt/CONVEYOR.pdt > cut.pdt
: > empty.zip
head -c 100 /dev/urandom > garbage.zip
expect_refused "empty.blk" "$logicc" compile --cpu MOX-1L empty.blk
expect_refused "cut.blk" "$logicc" compile --cpu MOX-1L cut.blk
expect_refused "garbage.blk" "$logicc" compile --cpu MOX-1L garbage.blk
expect_refused "cut.pdt" "$logicc" decompile --cpu MOX-1L -o back.blk cut.pdt
expect_refused "garbage.obs" "$pvrc" link -o out.pvx garbage.obs
expect_refused "empty.txt" "$logicc" matrix empty.txt m.blk
expect_refused "empty (the archive is unchanged)" "$logicc" zipsum empty.zip
expect_refused "not a ZIP archive" "$logicc" zipsum garbage.zip
expect_refused "garbage.blk" "$motionc" compile --defaults defaults.json -o p.json garbage.blk

fresh "matrix files that hold no matrix"
: > empty.lad
mkdir dir.lad
mkfifo fifo.lad
head -c 5 "$lx/vesk/conveyor.lad" > cut.lad
for lad in empty dir fifo cut; do printf 'name M\nmatrix %s.lad\n' "$lad" > "$lad.txt"; done
files_only=1
expect_refused "empty.lad: error 13433: no rungs" "$logicc" vesk-pdt -o out empty.txt
expect_refused "dir.lad: error: is a directory" "$logicc" vesk-pdt -o out dir.txt
expect_refused "fifo.lad: error: is not a regular file" "$logicc" vesk-pdt -o out fifo.txt
expect_refused "cut.lad" "$logicc" vesk-pdt -o out cut.txt
files_only=
if command -v python3 > /dev/null; then
  python3 -c 'import zipfile
with zipfile.ZipFile("e.zip", "w") as z:
    z.writestr("a.txt", "data")
    z.writestr("empty.txt", "")'
  expect_refused "entry 2 is empty (0 bytes of data)" "$logicc" zipsum e.zip
fi

fresh "names longer than the folder takes"
toolong=$(printf 'n%.0s' $(seq 1 256))
expect_refused "File name too long" "$logicc" format --cpu MOX-1L -o "$toolong" ld_rungs.blk
expect_refused "File name too long" "$pvrc" compile -o "$toolong" library.rul

if [ "$(id -u)" -ne 0 ]; then
  fresh "a read-only folder"
  mkdir ro && cp ld_rungs.blk ro/ && chmod 555 ro
  expect_refused "Permission denied" "$logicc" compile --cpu MOX-1L -o ro ld_rungs.blk
  expect_refused "Permission denied" "$pvrc" compile -o ro/x.obs library.rul
  chmod 755 ro
fi

# ---- pvrc and motionc: every output against every input and each other ------
fresh "pvrc and motionc outputs that are inputs or written twice"
printf 'number q;\n' > setup.rh
{ printf '#include "setup.rh"\n'; cat library.rul; } > s.rul
printf 'number q;\n' > x.d
{ printf '#include "x.d"\n'; cat library.rul; } > x.rul
cp library.rul y.rul && cp library.rul y.d && cp library.rul x.src && cp library.rul a.rul
printf 'number q;\n' > a.obs
{ printf '#include "a.obs"\n'; cat library.rul; } > b.rul
"$pvrc" compile -o l.obs library.rul 2> /dev/null || fail "setup"
expect_refused "setup.rh: would replace" "$pvrc" compile -MD -MF setup.rh -o s.obs s.rul
expect_refused "x.d: would replace" "$pvrc" compile -MD x.rul
expect_refused "y.d: would replace the source" "$pvrc" compile -MD y.rul y.d
expect_refused "l.obs: written twice" "$pvrc" compile -MD -MF l.obs -o l.obs library.rul
expect_refused "a.obs: would replace" "$pvrc" compile b.rul a.rul
expect_refused "x.obs: written twice" "$pvrc" compile x.rul x.src
expect_refused "would replace" "$pvrc" link -g -o l.dbg l.obs
cp l.obs in.map
expect_refused "in.map" "$pvrc" link -o in.pvx in.map
expect_refused "is also an input" "$motionc" totext --defaults defaults.json -o defaults.json pick_place.txt
expect_refused "is also an input" "$motionc" plot --defaults defaults.json -o pick_place.txt pick_place.txt

fresh "pvrc and motionc: one run's files, a folder among them"
"$pvrc" compile -MD -o l.obs library.rul 2> /dev/null || fail "setup"
rm l.d && mkdir l.d
expect_refused "l.d: is a directory" "$pvrc" compile -MD -o l.obs host.rul
"$pvrc" link -g -o out.pvx l.obs 2> /dev/null || fail "setup"
rm out.dbg && mkdir out.dbg
expect_refused "out.dbg" "$pvrc" link -g -o out.pvx l.obs
"$motionc" compile --defaults defaults.json -o p.json pick_place.txt 2> /dev/null || fail "setup"
mkdir p.txt p.svg
expect_refused "is a directory" "$motionc" totext --defaults defaults.json -o p.txt p.json
expect_refused "is a directory" "$motionc" plot --defaults defaults.json -o p.svg pick_place.txt

fresh "pvrc and motionc: a folder that takes no new file keeps the earlier files"
"$pvrc" compile -MD -o l.obs library.rul 2> /dev/null || fail "setup"
"$motionc" compile --defaults defaults.json -o p.json pick_place.txt 2> /dev/null || fail "setup"
if [ "$(id -u)" -ne 0 ]; then
  # A folder that takes no new names: the rename of the first file fails.
  mkdir ro && cp library.rul ro/ && (cd ro && "$pvrc" compile -MD library.rul 2> /dev/null) && chmod 555 ro
  expect_refused "Permission denied" "$pvrc" compile -MD ro/library.rul
  expect_refused "Permission denied" "$motionc" compile --defaults defaults.json -o ro/p.json pick_place.txt
  chmod 755 ro
fi

fresh "pvrc and motionc: stops at every create and rename point"
"$pvrc" compile -MD -o l.obs library.rul 2> /dev/null || fail "setup"
"$motionc" compile --defaults defaults.json -o q.json pick_place.txt 2> /dev/null || fail "setup"
# Earlier files that no finished run would leave as they are.
for f in out.pvx out.map out.dbg out.obl p.json p.txt p.svg; do echo earlier > $f; done
cp host.rul library.rul
for sig in SIGINT:130 TERM:143 1:129; do
  at=${sig%%:*} want=${sig##*:}
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:1" "$pvrc" compile -MD -o l.obs library.rul
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:2" "$pvrc" compile -MD -o l.obs library.rul
  for n in 1 2 3; do
    expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:$n" "$pvrc" link -g -o out.pvx l.obs
  done
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:1" "$pvrc" lib -o out.obl l.obs
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:1" "$motionc" compile --defaults defaults.json -o p.json pick_place.txt
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:1" "$motionc" totext --defaults defaults.json -o p.txt q.json
  expect_stopped "$want" env PLC_TEST_SIGNAL_AT="$at:create:1" "$motionc" plot --defaults defaults.json -o p.svg pick_place.txt
done
# At a rename the run is done: every file of the set in place, exit 0.
for n in 1 2; do
  rm -f l.obs l.d
  expect_done env PLC_TEST_SIGNAL_AT=SIGINT:rename:$n "$pvrc" compile -MD -o l.obs library.rul
  [ -s l.obs ] && [ -s l.d ] || fail "the set of a compile stopped at rename $n is not whole"
done
for n in 1 2 3; do
  rm -f out.pvx out.map out.dbg
  expect_done env PLC_TEST_SIGNAL_AT=SIGTERM:rename:$n "$pvrc" link -g -o out.pvx l.obs
  [ -s out.pvx ] && [ -s out.map ] && [ -s out.dbg ] || fail "the set of a link stopped at rename $n is not whole"
done
for cmd in "compile --defaults defaults.json -o p.json pick_place.txt" \
  "totext --defaults defaults.json -o p.txt q.json" "plot --defaults defaults.json -o p.svg pick_place.txt"; do
  # shellcheck disable=SC2086
  expect_done env PLC_TEST_SIGNAL_AT=SIGINT:rename:1 "$motionc" $cmd
done
grep -qx earlier p.json p.txt p.svg && fail "a motionc run stopped at its rename left the earlier file"

fresh "pvrc: concurrent runs onto one output set"
cp host.rul other.rul
"$pvrc" compile library.rul other.rul 2> /dev/null || fail "setup"
# The files of each link alone, under the names the concurrent runs write.
for ref in ra:library rb:other; do
  "$pvrc" link -g -o out.pvx "${ref#*:}.obs" 2> /dev/null || fail "setup"
  cp out.pvx "${ref%%:*}.pvx" && cp out.dbg "${ref%%:*}.dbg"
done
for round in 1 2 3 4 5; do
  pids=()
  for i in 1 2 3 4; do
    if [ $((i % 2)) -eq 0 ]; then in=library.obs; else in=other.obs; fi
    "$pvrc" link -g -o out.pvx "$in" 2> /dev/null & pids+=($!)
  done
  for p in "${pids[@]}"; do wait "$p" || fail "a concurrent link failed"; done
  if cmp -s out.pvx ra.pvx; then ref=ra; else ref=rb; fi
  cmp -s out.pvx $ref.pvx && cmp -s out.dbg $ref.dbg || fail "round $round: the linked files come from different links"
done

# ---- stopped, the earlier files kept ----------------------------------------
fresh "a stop before the rename"
"$pvrc" compile -o out.obs library.rul 2> /dev/null || fail "setup"
"$pvrc" link -o out.pvx out.obs 2> /dev/null || fail "setup"
"$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk > /dev/null 2>&1 || fail "setup"
sed -i 's/AND %I2/AND %I3/' ld_rungs.blk
expect_stopped 130 env PLC_TEST_SIGNAL_AT=2:create:1 "$pvrc" compile -o out.obs host.rul
expect_stopped 143 env PLC_TEST_SIGNAL_AT=15:create:1 "$pvrc" link -o out.pvx out.obs
expect_stopped 130 env PLC_TEST_SIGNAL_AT=2:create:1 "$logicc" compile --cpu MOX-1L ld_rungs.blk
expect_stopped 129 env PLC_TEST_SIGNAL_AT=1:create:3 "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk

fresh "a stop with hundreds of temporaries on disk"
text=$(< ld_rungs.blk)
for i in {1..150}; do printf '%s\n' "${text/block CONVEYOR/block B$i}" > "b$i.blk"; done
expect_stopped 130 env PLC_TEST_SIGNAL_AT=2:create:290 "$logicc" compile --cpu MOX-1L b*.blk

# logicc's file sets: debug files, every stop point, failing renames,
# concurrent runs.
. "$top/tests/hostile/hostile_logicc.sh"

cd "$root" || exit 2
echo "hostile runs: $cases cases, $failures failures"
[ "$failures" -eq 0 ]
