#!/usr/bin/env bash
# Builds the fuzz tree and runs fuzzers for a given CPU time each, at low
# priority; merges new small inputs into the seed corpus and records each run
# (inputs executed, coverage, findings) at the end of docs/fuzzing.md.
#
# Usage: fuzz/run.sh TARGET [CPU_SECONDS] [-- LIBFUZZER_OPTIONS...]
#   TARGET       keyvalues_fuzz, packedstore_fuzz, strtools_fuzz, fsapi_fuzz,
#                fsapi_threads_fuzz (under ThreadSanitizer), or "all" (the
#                first four, one after the other)
#   CPU_SECONDS  CPU time for each target (default 900). The fuzzer runs in
#                slices of wall time until its process has used that much CPU,
#                so a busy machine lengthens the run rather than shortening it.
# Environment:
#   FUZZ_NICE           priority (default 19: other builds keep the CPU)
#   FUZZ_SEED_MAX_LEN   largest input merged into fuzz/corpus/<target> (bytes)
#   FUZZ_NO_RECORD=1    print the record line without adding it to docs/fuzzing.md
#
# What a run leaves: build/fuzz-runs/<target>/corpus (the working corpus, kept
# for the next run), .../artifacts (crash-*, leak-*, timeout-*, oom-* inputs:
# reproduce one with `build/fuzz/fuzz/<target> <file>`), .../slice-<n>.log.
# Exit status: 0 clean, 1 a finding, 2 a wrong command line or a failed build.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

usage() { sed -n '5,14p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 1 ] || usage
target="$1"; shift
budget=900
if [ $# -ge 1 ] && [ "$1" != "--" ]; then budget="$1"; shift; fi
[ $# -ge 1 ] && [ "$1" = "--" ] && shift
extra=("$@")
[[ "$budget" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: CPU_SECONDS must be a whole number, not '$budget'" >&2; exit 2; }

all=(keyvalues_fuzz packedstore_fuzz strtools_fuzz fsapi_fuzz)
case "$target" in
  all) targets=("${all[@]}") ;;
  keyvalues_fuzz|packedstore_fuzz|strtools_fuzz|fsapi_fuzz|fsapi_threads_fuzz) targets=("$target") ;;
  *) echo "fuzz: unknown target '$target'" >&2; usage ;;
esac

nice_level="${FUZZ_NICE:-19}"

build() { # tree sanitizers target
  local tree="$1" sanitizers="$2" what="$3"
  echo "fuzz: building $what in $tree" >&2
  if ! { CC=clang CXX=clang++ cmake -S . -B "$tree" -DWEXLA_FUZZ=ON -DWEXLA_FUZZ_SANITIZE="$sanitizers" \
           -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
         nice -n "$nice_level" cmake --build "$tree" -j "$(nproc)" --target "$what"; } >"$tree.log" 2>&1; then
    tail -n 30 "$tree.log" >&2
    echo "fuzz: the build failed; the whole output is in $tree.log" >&2
    exit 2
  fi
}

# Options for each target: scripts of the file-system fuzzers may be long;
# the two-thread form runs slower under ThreadSanitizer.
target_options() {
  case "$1" in
    fsapi_fuzz) echo "-max_len=4096 -timeout=20" ;;
    fsapi_threads_fuzz) echo "-max_len=4096 -timeout=60 -rss_limit_mb=6144" ;;
    packedstore_fuzz) echo "-max_len=65536 -timeout=20" ;;
    *) echo "-timeout=10" ;;
  esac
}
seed_max_len() {
  case "$1" in
    strtools_fuzz) echo 512 ;;
    packedstore_fuzz) echo 4096 ;;
    *) echo 1024 ;;
  esac
}

# Sets cpu to the CPU seconds (user + system) this shell's finished children
# have used. Called directly: in a subshell `times` would see no children.
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
read_children_cpu() {
  times >"$times_file"
  cpu="$(tail -n 1 "$times_file" |
         awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); sub("s", "", p[2]); t += p[1] * 60 + p[2] } printf "%d\n", t }')"
}

status=0
for t in "${targets[@]}"; do
  if [ "$t" = fsapi_threads_fuzz ]; then
    tree=build/fuzz-tsan; build "$tree" thread "$t"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/fuzz/tsan_suppressions.txt"
  else
    tree=build/fuzz; build "$tree" address,undefined "$t"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  fi
  binary="$root/$tree/fuzz/$t"
  work="$root/build/fuzz-runs/$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  seeds="$root/fuzz/corpus/$t"
  mkdir -p "$seeds"
  # The file-system fuzzers write their files in a private folder: in
  # memory when the machine offers it.
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

  # shellcheck disable=SC2207
  options=($(target_options "$t"))
  read_children_cpu
  before_cpu="$cpu"
  spent=0 slice=0 runs=0 last="" finding=""
  rm -f "$work"/slice-*.log
  echo "fuzz: $t for $budget CPU seconds (nice $nice_level)" >&2
  while [ "$spent" -lt "$budget" ]; do
    slice=$((slice + 1))
    # At least a minute a slice: each slice reads the corpus again.
    wall=$((budget - spent))
    [ "$wall" -gt 600 ] && wall=600
    [ "$wall" -lt 60 ] && wall=60
    log="$work/slice-$slice.log"
    # libFuzzer's paths are absolute: the file-system fuzzers change the
    # working directory while a script runs.
    set +e
    nice -n "$nice_level" "$binary" "${options[@]}" -max_total_time="$wall" -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "${extra[@]}" "$work/corpus" "$seeds" >"$log" 2>&1
    rc=$?
    set -e
    read_children_cpu
    spent=$((cpu - before_cpu))
    n="$(grep -Eo '^stat::number_of_executed_units: *[0-9]+' "$log" | grep -Eo '[0-9]+$' || echo 0)"
    runs=$((runs + n))
    last="$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE).*cov:' "$log" | tail -n 1 || true)"
    if [ "$rc" -ne 0 ]; then
      finding="$(grep -E 'ERROR: |=> |SUMMARY: ' "$log" | head -n 3 | tr '\n' ' ')"
      [ -n "$finding" ] || finding="exit status $rc"
      break
    fi
  done
  cov="$(grep -Eo 'cov: [0-9]+' <<<"$last" | grep -Eo '[0-9]+' || echo ?)"
  ft="$(grep -Eo 'ft: [0-9]+' <<<"$last" | grep -Eo '[0-9]+' || echo ?)"
  corpus="$(ls "$work/corpus" | wc -l)"

  # New small inputs that add coverage go into the seed corpus.
  small="$(mktemp -d)"
  find "$work/corpus" -type f -size -"$(( ${FUZZ_SEED_MAX_LEN:-$(seed_max_len "$t")} + 1 ))"c -exec cp {} "$small/" \;
  seeds_before="$(ls "$seeds" | wc -l)"
  # Counted by edges alone: only an input that reaches code no seed reaches
  # is added, which keeps the seed corpus small.
  nice -n "$nice_level" "$binary" "${options[@]}" -merge=1 -use_counters=0 "$seeds" "$small" >"$work/merge.log" 2>&1 || true
  rm -rf "$small"
  added=$(($(ls "$seeds" | wc -l) - seeds_before))

  artifacts="$(ls "$work/artifacts" | wc -l)"
  [ -n "$finding" ] || [ "$artifacts" -eq 0 ] || finding="$artifacts input(s) in $work/artifacts"
  result="${finding:-none}"
  [ -z "$finding" ] || status=1
  commit="$(git rev-parse --short HEAD 2>/dev/null || echo ?)"
  row="| $(date -u +%Y-%m-%d) | $commit | \`$t\` | $spent | $runs | $cov | $ft | $corpus | $added | $result |"
  echo "fuzz: $t: $runs inputs in $spent CPU seconds, coverage $cov edges ($ft features), $corpus in the working corpus, $added new seed(s); findings: $result"
  if [ "${FUZZ_NO_RECORD:-0}" != 1 ]; then
    echo "$row" >>docs/fuzzing.md
  else
    echo "$row"
  fi
done
exit $status
