# refused.sh - sourced by the example scripts (needs $work, their scratch
# folder).
# refused STATUS TEXT COMMAND...: the command must fail with that exit
# status and standard error holding that text; standard error is shown.
refused() {
  local want_status=$1 want_text=$2
  shift 2
  local status=0
  "$@" > /dev/null 2> "$work/err" || status=$?
  cat "$work/err"
  if [ "$status" -ne "$want_status" ] || ! grep -qF "$want_text" "$work/err"; then
    echo "expected exit status $want_status and '$want_text', got $status"
    exit 1
  fi
}
