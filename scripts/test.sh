#!/usr/bin/env bash
# Runs every test: host tests natively, then the Windows tests under Wine.
#
# REPEAT=N builds once and runs the test stages N times in a row (to find
# tests that fail only now and then); every failure of every round is listed
# at the end, and the status is 1 when any round failed. Each stage's whole
# output is kept in build/test-logs/round-<n>-<stage>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
repeat="${REPEAT:-1}"
if ! [[ "$repeat" =~ ^[1-9][0-9]*$ ]]; then
  echo "test: REPEAT must be a whole number from 1 up, not '$repeat'" >&2
  exit 2
fi
scripts/setup.sh
scripts/build.sh all
jobs="$(nproc)"
logs=build/test-logs
rm -rf "$logs" && mkdir -p "$logs"

# Windows need a display (the assertion dialog's tests): a virtual X server
# for the length of the run when none is set.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  fifo="$(mktemp -u)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  display=""
  read -r -t 30 display <"$fifo" || true
  rm -f "$fifo"
  if [ -n "$display" ]; then
    export DISPLAY=":$display"
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  else
    kill "$xvfb_pid" 2>/dev/null || true
    echo "test: no virtual display; the assertion dialog's tests are skipped" >&2
  fi
fi

win32=0
if scripts/can-run-win32.sh; then win32=1; fi

failures=()
failed_rounds=0
# stage ROUND NAME TITLE COMMAND...: runs one stage, shows and keeps its
# output, and notes its failed tests (CTest's list and GoogleTest's names).
stage() {
  local round="$1" name="$2" title="$3"; shift 3
  local log="$logs/round-$round-$name.log"
  echo "== $title =="
  if "$@" 2>&1 | tee "$log"; then return 0; fi
  local failed
  failed="$( { sed -n '/The following tests FAILED:/,/^Errors while running/p' "$log" |
               grep -E '^[[:space:]]+[0-9]+ - ' || true
               grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed -e 's/^\[  FAILED  \] //' -e 's/ ([0-9]* ms)$//' || true; } |
             sed 's/^[[:space:]]*//' | sort -u)"
  [ -n "$failed" ] || failed="(no test named; see the log)"
  while IFS= read -r line; do
    failures+=("round $round, $title: $line")
  done <<<"$failed"
  failures+=("round $round, $title: whole output in $log")
}

run_round() { # round
  local r="$1"
  stage "$r" host "host tests" ctest --test-dir build/host --output-on-failure -j "$jobs"
  stage "$r" asan "host tests under AddressSanitizer and UndefinedBehaviorSanitizer" \
    env UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
  stage "$r" tsan "host tests under ThreadSanitizer" \
    env TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs"
  if [ "$win32" = 1 ]; then
    stage "$r" win "win tests: wexla.dll (32-bit) under Wine" ctest --test-dir build/win --output-on-failure
  else
    echo "== this machine cannot run 32-bit code: wexla.dll (32-bit) is checked without"
    echo "   running it, and the Windows tests run in the 64-bit twin build =="
    stage "$r" win "win tests: wexla.dll (32-bit) checked without running it" \
      ctest --test-dir build/win --output-on-failure -LE wine
    stage "$r" win64 "win tests: the 64-bit twin under Wine" ctest --test-dir build/win64 --output-on-failure
  fi
}

for ((round = 1; round <= repeat; round++)); do
  [ "$repeat" -eq 1 ] || echo "==== round $round of $repeat ===="
  before=${#failures[@]}
  run_round "$round"
  [ ${#failures[@]} -eq "$before" ] || failed_rounds=$((failed_rounds + 1))
done

if [ ${#failures[@]} -eq 0 ]; then
  [ "$repeat" -eq 1 ] || echo "test: all $repeat rounds passed"
  exit 0
fi
echo
echo "test: $failed_rounds of $repeat round(s) failed:"
printf '  %s\n' "${failures[@]}"
exit 1
