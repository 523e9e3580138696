#!/usr/bin/env bash
# Stop signals at the create and rename points of every road of the three
# hosts that writes files. A stop signal is one that a process can catch and
# whose default action ends it (stopsignals.h); the hosts meet them in four
# classes:
#   outside   HUP INT QUIT ALRM TERM USR1 USR2 STKFLT XCPU VTALRM PROF IO PWR
#   ignored   PIPE XFSZ: the hosts ignore them (a write fails and says so)
#   fault     ILL TRAP ABRT BUS FPE SEGV SYS: the code's own faults
#   realtime  RTMIN RTMIN+1 RTMAX-1 RTMAX
# Every class at every create and rename point of every road (the member of
# each class turning from point to point, so that each member is met), and
# every stop signal at the last create point of one road of each host.
# HOSTILE_STOPS_FULL=1 runs every stop signal at every point instead (about
# 1,600 cases, some 13 CPU-minutes under the sanitizers). The points are
# reached through the staged files' seam
# (PLC_TEST_SIGNAL_AT=SIGNAL:create|rename:N), never raced. Each case runs
# in a copy of its road's folder:
#   at the N-th create  the run ends with 128 + the signal's number and the
#                       folder is as it was (no temporary, no file changed);
#                       an ignored signal leaves the run done
#   at the K-th rename  the run is done (exit 0) and leaves no temporary
# Usage: hostile_stops.sh BIN_DIR [JOBS]   (the build's bin folder; JOBS
#                                           batches of cases at a time,
#                                           default the processors)
set -uo pipefail
bin=$(cd "${1:?usage: hostile_stops.sh BIN_DIR [JOBS]}" && pwd)
jobs=${2:-$(nproc 2> /dev/null || echo 2)}
full=${HOSTILE_STOPS_FULL:-0}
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

# The signals of the running system, by class (see above); "signals" all
# of them.
signals=() outside=() ignored=() faults=() realtime=()
known() {  # known CLASS SIGNAL...: the signals the system has, into CLASS
  local -n into=$1
  local s
  shift
  for s; do
    kill -l "$s" > /dev/null 2>&1 && into+=("$s") && signals+=("$s")
  done
}
known outside HUP INT QUIT ALRM TERM USR1 USR2 STKFLT XCPU VTALRM PROF IO PWR
known ignored PIPE XFSZ
known faults ILL TRAP ABRT BUS FPE SEGV SYS
known realtime RTMIN RTMIN+1 RTMAX-1 RTMAX
ignored_list=" ${ignored[*]} "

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
  if [ "${point%%:*}" = rename ] || [[ "$ignored_list" == *" $sig "* ]]; then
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

# A batch: each case of CASES (POINT:SIGNAL words, POINT create:N or
# rename:K) in FOLDER, a copy of the road's folder; SETUP (a function, or
# "nothing") puts the folder as each run needs it. A case finds the folder
# as the cases before it left it (a finished run's files among them).
batch() {  # batch FOLDER SETUP FILES_ONLY "CASES" COMMAND...
  local folder=$1 setup=$2 files_only=$3 list=$4 c before
  shift 4
  cd "$folder" || return
  local mark=$folder.mark err=$folder.err failed=$folder.failed
  for c in $list; do
    [ "$setup" = nothing ] || $setup
    before=$(snapshot . "$files_only")
    one_case "$before" "$files_only" "${c%:*}" "${c##*:}" "$@"
  done
}

# Starts a batch in the background (a copy of the current folder), JOBS
# batches at a time.
running=0 batches=0
start_batch() {  # start_batch SETUP FILES_ONLY "CASES" COMMAND...
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  batches=$((batches + 1))
  cp -a . "$root/batch$batches"
  batch "$root/batch$batches" "$@" &
  running=$((running + 1))
}

roads=0 cases=0 turn=0
# every_point [--all] SETUP FILES_ONLY COMMAND...: the road whose inputs the
# current folder holds (SETUP as for batch). Its create points are found
# with SIGINT (the run that a stop at create:N does not end wrote N - 1
# files). At each create and each rename point one signal of each class
# (the next member of the class at the next point), or every signal with
# HOSTILE_STOPS_FULL=1; with --all every signal at the last create point
# too. The cases go in batches of a few.
every_point() {
  local all=0
  [ "$1" = --all ] && { all=1; shift; }
  local setup=$1 files_only=$2 n k s point
  shift 2
  roads=$((roads + 1))
  local probe=$root/road$roads.probe
  cp -a . "$probe"
  for ((n = 1; n <= 12; n++)); do
    (cd "$probe" && { [ "$setup" = nothing ] || $setup; } &&
      PLC_TEST_SIGNAL_AT=INT:create:$n "$@" > /dev/null 2>&1) && break
  done
  rm -rf "$probe"
  if [ "$n" -le 1 ] || [ "$n" -gt 12 ]; then
    echo "FAIL [$*]: no create point stops the run, or no run ends (n=$n)" > "$root/road$roads.failed"
    return
  fi
  local list=()
  for point in $(for ((k = 1; k < n; k++)); do echo create:$k rename:$k; done); do
    if [ "$full" = 1 ]; then
      for s in "${signals[@]}"; do list+=("$point:$s"); done
    else
      list+=("$point:${outside[turn % ${#outside[@]}]}" "$point:${ignored[turn % ${#ignored[@]}]}"
             "$point:${faults[turn % ${#faults[@]}]}" "$point:${realtime[turn % ${#realtime[@]}]}")
      turn=$((turn + 1))
    fi
  done
  if [ "$all" = 1 ] && [ "$full" != 1 ]; then
    for s in "${signals[@]}"; do
      [[ " ${list[*]} " == *" create:$((n - 1)):$s "* ]] || list+=("create:$((n - 1)):$s")
    done
  fi
  cases=$((cases + ${#list[@]}))
  for ((k = 0; k < ${#list[@]}; k += 6)); do
    start_batch "$setup" "$files_only" "${list[*]:k:6}" "$@"
  done
}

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

every_point --all nothing 0 "$logicc" compile --cpu MOX-1L ld_rungs.blk search.blk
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
every_point --all nothing 0 "$pvrc" link -g -o out.pvx l.obs
every_point nothing 0 "$pvrc" lib -o out.obl l.obs
every_point --all nothing 0 "$motionc" compile --defaults defaults.json -o p.json pick_place.txt
every_point nothing 0 "$motionc" totext --defaults defaults.json -o p.txt q.json
every_point nothing 0 "$motionc" plot --defaults defaults.json -o p.svg pick_place.txt

wait
cd "$root" || exit 2
failures=$(cat "$root"/*.failed 2> /dev/null | grep -c '^FAIL')
cat "$root"/*.failed 2> /dev/null | head -60
echo "hostile stops: ${#signals[@]} signals, $roads roads, $cases cases$([ "$full" = 1 ] && echo " (every signal at every point)"), $failures failures"
[ "$failures" -eq 0 ]
