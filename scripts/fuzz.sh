#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (fuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, makes their seed corpora with our
# own code, and runs each target for SECONDS (default 30).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# TAVRO_FUZZ_PARALLEL=N runs N targets at a time (default 1). Corpora grow in
# build-fuzz/corpus/TARGET; an input that fails lands in build-fuzz/findings/TARGET
# and the script exits non-zero. Each target's executed-input count is printed.
# An input that takes more than 512 MB, or asks for more at once, is a finding
# as a crash is: memory and time bombs count.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
build="$PWD/build-fuzz"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF -DTAVRO_SAMPLE_ISSUE=OFF -DTAVRO_BENCH=OFF >/dev/null

targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$build/fuzz/targets"
cmake --build "$build" --target fuzz_seeds "${targets[@]}" -j "$(nproc)"

# A small quarantine of freed blocks: the memory limit then measures the
# program's own memory, not what the sanitizer keeps of pages laid out before.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/fuzz_seeds" "$build/corpus"

run_one() {
  local t=$1
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  local dict=()
  [ -f "fuzz/${t#fuzz_}.dict" ] && dict=(-dict="$PWD/fuzz/${t#fuzz_}.dict")
  local log="$build/findings/$t.log"
  if "$build/fuzz/$t" "$build/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=512 -malloc_limit_mb=512 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t/" >"$log" 2>&1; then
    echo "$t: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') inputs in ${seconds}s, no finding"
  else
    echo "$t: FINDING (see $log and $build/findings/$t/)"
    tail -n 40 "$log"
    return 1
  fi
}

parallel=${TAVRO_FUZZ_PARALLEL:-1}
status=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
