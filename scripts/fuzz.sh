#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, address and undefined-behaviour sanitizers) and
# runs one target, or all of them side by side (one a core), for the given number of seconds each.
#   scripts/fuzz.sh [<target>|all] [seconds]      (default: all, 60 seconds)
# Each target starts from its seeds in fuzz/corpus/<target>/ and keeps what it learns in
# build/fuzz/corpus/<target>/. A finding (crash, sanitizer report, leak, timeout, memory limit)
# ends the run with a non-zero status; the input that caused it is written to
# build/fuzz/findings/<target>/. Extra libFuzzer options may be given in ORVANTIS_FUZZ_OPTIONS.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
which=${1:-all}
seconds=${2:-60}
"$top/scripts/setup-deps.sh"
cd "$top"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${ORVANTIS_BUILD_JOBS:-$(nproc)}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export LSAN_OPTIONS=suppressions=$top/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

mapfile -t all < build/fuzz/fuzz_targets.txt
if [ "$which" = all ]; then targets=("${all[@]}"); else targets=("$which"); fi

# One target: its log, its findings and its status. Prints one line of what it did.
fuzz_one() {
  local t=$1 binary=$top/build/fuzz/bin/fuzz_$1
  # Absolute paths: a target may change the current directory while it runs.
  local work=$top/build/fuzz/corpus/$t findings=$top/build/fuzz/findings/$t log=$top/build/fuzz/logs/$t.log
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  local status=0 dict=()
  [ -f "$top/fuzz/$t.dict" ] && dict=(-dict="$top/fuzz/$t.dict")
  # shellcheck disable=SC2086
  "$binary" "$work" "$top/fuzz/corpus/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "${dict[@]}" ${ORVANTIS_FUZZ_OPTIONS:-} \
    >"$log" 2>&1 || status=$?
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1 || true)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  echo "   $t: ${runs:-?} executions, ${cov:-no coverage line}, status $status (log $log)"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20 >&2 || true
  fi
  return "$status"
}

for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  if [ ! -x "$top/build/fuzz/bin/fuzz_$t" ]; then echo "no fuzz target $t (known: ${all[*]})" >&2; exit 2; fi
done

# Each target is one process on one core: as many run side by side as there are cores (at most one
# for each 3 GB of memory, the targets' limit), so the time given is each target's, not the sum.
jobs=${ORVANTIS_FUZZ_JOBS:-$(nproc)}
memory_jobs=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 3000000 ))
[ "$memory_jobs" -ge 1 ] || memory_jobs=1
[ "$jobs" -le "$memory_jobs" ] || jobs=$memory_jobs
echo "== fuzzing ${#targets[@]} target(s) for $seconds s each, $jobs at a time"
failed=()
declare -A running=()
finish_one() {
  local pid status=0
  wait -n -p pid "${!running[@]}" || status=$?
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for t in "${targets[@]}"; do
  [ -n "$t" ] || continue
  while [ "${#running[@]}" -ge "$jobs" ]; do finish_one; done
  fuzz_one "$t" &
  running[$!]=$t
done
while [ "${#running[@]}" -gt 0 ]; do finish_one; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
