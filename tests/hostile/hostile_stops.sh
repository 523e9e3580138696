#!/usr/bin/env bash
# Every stop signal at every create and rename point of every road of the
# three hosts that writes files: a stop signal is one that a process can
# catch and whose default action ends it (stopsignals.h), the faults of the
# code and the real-time signals (the first and the last) among them. The
# points are reached through the staged files' seam
# (PLC_TEST_SIGNAL_AT=SIGNAL:create|rename:N), never raced. Each case runs
# in a copy of its road's folder:
#   at the N-th create  the run ends with 128 + the signal's number and the
#                       folder is as it was (no temporary, no file changed);
#                       a signal the hosts ignore (SIGPIPE, SIGXFSZ: a write
#                       fails and says so instead) leaves the run done
#   at the K-th rename  the run is done (exit 0) and leaves no temporary
# Usage: hostile_stops.sh BIN_DIR [JOBS]   (the build's bin folder; JOBS
#                                           cases at a time, default 2)
set -uo pipefail
bin=$(cd "${1:?usage: hostile_stops.sh BIN_DIR [JOBS]}" && pwd)
jobs=${2:-2}
top=$(cd "$(dirname "$0")/../.." && pwd)
logicc=$bin/logicc pvrc=$bin/pvrc motionc=$bin/motionc
lx=$top/examples/logic_compiler sx=$top/examples/script_compiler mx=$top/examples/motion_compiler
if [ -d /dev/shm ] && [ -w /dev/shm ]; then root=$(mktemp -d -p /dev/shm hostile-stops.XXXXXX); else root=$(mktemp -d -t hostile-stops.XXXXXX); fi
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
export LANG=C LC_ALL=C
unset VornLogFile PLC_TEST_SIGNAL_AT PLC_TEST_FAIL_AT DecompTextFile VornMatrixWalk
# No core files; the sanitizers' crash reporters stand aside, so that a
# fault signal ends a host as it ends a plain build.
ulimit -c 0
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"

signals=()
for s in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU XFSZ \
  VTALRM PROF IO PWR SYS RTMIN RTMAX; do
  kill -l "$s" > /dev/null 2>&1 && signals+=("$s")
done
ignored=" PIPE XFSZ "

# What a folder holds: names (dot files included), kinds and modes, and of
# each file its size and the time it was written (a file put in place by a
# run is one written after the snapshot); with files_only=1 no folders.
snapshot() {
  local folders=(-type d -printf '%p %y %m\n' -o)
  [ "${2:-}" = 1 ] && folders=(-type d -o)
  (cd "$1" && find . -mindepth 1 "${folders[@]}" -printf '%p %y %m %s %T@ %l\n' | LC_ALL=C sort)
}

# One case: SIGNAL at POINT (create:N or rename:K) of the command, run in
# the current folder; a failure is written to $failed. At a create point the
# folder must be as BEFORE says.
one_case() {  # one_case BEFORE FILES_ONLY POINT SIGNAL COMMAND...
  local before=$1 files_only=$2 point=$3 sig=$4
  shift 4
  local status want left
  touch "$mark"
  # (A subshell, whose own report of the signal that ended the command goes
  # nowhere.)
  (PLC_TEST_SIGNAL_AT=$sig:$point timeout -s KILL 60 "$@" > /dev/null 2> "$err"; exit) 2> /dev/null
  status=$?
  left=""
  if [ "${point%%:*}" = rename ] || [[ "$ignored" == *" $sig "* ]]; then
    want=0
    left=$(find . -mindepth 1 -name '.*' -newer "$mark" | head -3)
  else
    want=$((128 + $(kill -l "$sig")))
    [ "$(snapshot . "$files_only")" = "$before" ] || left="the folder changed"
  fi
  if [ "$status" -ne "$want" ] || [ -n "$left" ]; then
    { echo "FAIL [$*] $sig at $point: exit $status (expected $want)${left:+; $left}"
      sed 's/^/    stderr: /' "$err" | head -3; } >> "$failed"
  fi
}

# A worker: the signals SIGNALS (a list) at every point of POINTS, in a copy
# of the road's folder: the create points first (the folder as it was after
# each), then the rename points (each leaves a finished run). SETUP (a
# function, or "nothing") puts the folder as each run needs it.
worker() {  # worker FOLDER SETUP FILES_ONLY "CREATE_POINTS" "RENAME_POINTS" "SIGNALS" COMMAND...
  local folder=$1 setup=$2 files_only=$3 creates=$4 renames=$5 sigs=$6 point sig before
  shift 6
  cd "$folder" || return
  local mark=$folder.mark err=$folder.err failed=$folder.failed
  before=$(snapshot . "$files_only")
  for point in $creates $renames; do
    for sig in $sigs; do
      if [ "$setup" != nothing ]; then
        $setup
        before=$(snapshot . "$files_only")
      fi
      one_case "$before" "$files_only" "$point" "$sig" "$@"
      # A run that went on (an ignored signal) put its files in place.
      [[ "$ignored" == *" $sig "* ]] && before=$(snapshot . "$files_only")
    done
  done
}

roads=0
# every_point SETUP FILES_ONLY COMMAND...: the road whose inputs the current
# folder holds (SETUP as for worker). Its create points are found with SIGINT (the run that a
# stop at create:N does not end wrote N - 1 files); then every signal at
# each create point and each rename point, the signals shared among JOBS
# workers.
every_point() {
  local setup=$1 files_only=$2 n k w
  shift 2
  roads=$((roads + 1))
  local base=$root/road$roads
  cp -a . "$base.probe"
  for ((n = 1; n <= 12; n++)); do
    (cd "$base.probe" && { [ "$setup" = nothing ] || $setup; } &&
      PLC_TEST_SIGNAL_AT=INT:create:$n "$@" > /dev/null 2>&1) && break
  done
  rm -rf "$base.probe"
  if [ "$n" -le 1 ] || [ "$n" -gt 12 ]; then
    echo "FAIL [$*]: no create point stops the run, or no run ends (n=$n)" > "$base.failed"
    return
  fi
  local creates="" renames=""
  for ((k = 1; k < n; k++)); do creates+=" create:$k" renames+=" rename:$k"; done
  for ((w = 0; w < jobs; w++)); do
    local sigs=""
    for ((k = w; k < ${#signals[@]}; k += jobs)); do sigs+=" ${signals[k]}"; done
    cp -a . "$base.w$w"
    worker "$base.w$w" "$setup" "$files_only" "$creates" "$renames" "$sigs" "$@" &
  done
  wait
  cases=$((cases + 2 * (n - 1) * ${#signals[@]}))
}

cases=0
nothing() { :; }
fresh_archive() { cp "$lx/project.zip" p.zip; }
work=$root/work
mkdir "$work" && cd "$work" || exit 2
cp "$lx/ld_rungs.blk" "$lx/search.blk" "$lx/matrix_rungs.txt" "$lx/walk_rungs.txt" .
cp "$lx/project.zip" p.zip
cp -r "$lx/vesk" vesk
cp "$sx/library.rul" "$mx/pick_place.txt" "$mx/defaults.json" .
"$logicc" compile --cpu MOX-1L ld_rungs.blk > /dev/null 2>&1 || echo "FAIL setup: logicc compile"
"$pvrc" compile -o l.obs library.rul 2> /dev/null || echo "FAIL setup: pvrc compile"
"$motionc" compile --defaults defaults.json -o q.json pick_place.txt 2> /dev/null || echo "FAIL setup: motionc"
# Earlier files that no finished run would leave as they are.
for f in out.pvx out.map out.dbg out.obl p.json p.txt p.svg; do echo earlier > $f; done

every_point nothing 0 "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
every_point nothing 0 "$logicc" format --cpu MOX-1L -o f.blk ld_rungs.blk
every_point nothing 0 env DecompTextFile=1 "$logicc" decompile --cpu MOX-1L -o back.blk CONVEYOR.pdt
every_point nothing 0 "$logicc" compile-c --cpu MOX-1L -o ext MOTOR "$lx/motor_ctl.exe"
every_point nothing 0 "$logicc" rung --cpu MOX-1L ld_rungs.blk 2
every_point fresh_archive 0 "$logicc" zipsum p.zip
every_point nothing 0 env VornLogFile=1 "$logicc" matrix matrix_rungs.txt m.blk
every_point nothing 0 env VornLogFile=1 "$logicc" walk walk_rungs.txt
every_point nothing 0 "$logicc" draw --cpu MOX-1L -o drawn CONVEYOR.pdt search.blk
every_point nothing 1 "$logicc" vesk-pdt -o vout vesk/conveyor.txt vesk/lamps.txt
every_point nothing 1 "$logicc" vesk-ext -o vout vesk/filter.txt vesk/filter.bin
every_point nothing 0 "$pvrc" compile -MD -o l.obs library.rul
every_point nothing 0 "$pvrc" link -g -o out.pvx l.obs
every_point nothing 0 "$pvrc" lib -o out.obl l.obs
every_point nothing 0 "$motionc" compile --defaults defaults.json -o p.json pick_place.txt
every_point nothing 0 "$motionc" totext --defaults defaults.json -o p.txt q.json
every_point nothing 0 "$motionc" plot --defaults defaults.json -o p.svg pick_place.txt

cd "$root" || exit 2
failures=$(cat "$root"/*.failed 2> /dev/null | grep -c '^FAIL')
cat "$root"/*.failed 2> /dev/null | head -60
echo "hostile stops: ${#signals[@]} signals, $roads roads, $cases cases, $failures failures"
[ "$failures" -eq 0 ]
