#!/usr/bin/env bash
# The whole CTest suite on a small, busy machine: builds BUILD (Release,
# warnings as errors, the sample issue and the tests) and runs the suite RUNS
# times in a row, everything held to two cores (taskset -c 0,1) while
# stress-ng keeps every core of the machine busy. Prints each run's result and
# time; each run's output is kept in BUILD/stress/run-N.log. Ends with status 1
# when any run failed. stress-ng is installed as an extra package of
# scripts/deps.sh.
#
#   scripts/stress_suite.sh [RUNS [BUILD]]     (defaults: 5 build-stress)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-5}
build=${2:-build-stress}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
case "$runs" in '' | *[!0-9]* | 0) echo "stress_suite: RUNS must be a whole number above 0, not '$runs'" >&2; exit 2 ;; esac

TAVRO_EXTRA_PACKAGES="${TAVRO_EXTRA_PACKAGES:-} stress-ng" bash "$root/scripts/deps.sh"
for tool in stress-ng taskset; do
  command -v "$tool" >/dev/null || { echo "stress_suite: $tool is missing" >&2; exit 1; }
done

stress_pid=""
cleanup() {
  if [ -n "$stress_pid" ]; then
    kill "$stress_pid" 2>/dev/null || true
    wait "$stress_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

# One worker on every core, the two the suite runs on included.
stress-ng --cpu 0 --quiet >/dev/null 2>&1 &
stress_pid=$!
echo "stress-ng on all $(nproc --all) cores; the build and the suite on cores 0 and 1"

two_cores=(taskset -c 0,1)
source "$root/scripts/lib/compiler_cache.sh"
compiler_cache "$root"
mkdir -p "$build/stress"
start=$(date +%s)
if ! "${two_cores[@]}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON \
  "${compiler_cache_flags[@]}" >"$build/stress/build.log" 2>&1 ||
  ! "${two_cores[@]}" cmake --build "$build" -j 2 >>"$build/stress/build.log" 2>&1; then
  tail -n 30 "$build/stress/build.log"
  echo "build: failed after $(($(date +%s) - start)) s"
  exit 1
fi
echo "build: $(($(date +%s) - start)) s"

failed_runs=0
for run in $(seq 1 "$runs"); do
  log="$build/stress/run-$run.log"
  start=$(date +%s)
  status=0
  "${two_cores[@]}" ctest --test-dir "$build" --output-on-failure -j 2 >"$log" 2>&1 || status=$?
  seconds=$(($(date +%s) - start))
  summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1 || true)
  if [ "$status" -eq 0 ]; then
    echo "run $run of $runs: passed in $seconds s (${summary:-no summary})"
  else
    failed_runs=$((failed_runs + 1))
    echo "run $run of $runs: FAILED in $seconds s (${summary:-no summary}; $log)"
    sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' || true
  fi
done
echo "$((runs - failed_runs)) of $runs runs passed"
[ "$failed_runs" -eq 0 ]
