#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (fuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz, makes their seeds with our own
# code, and runs each target for SECONDS (default 30), several at a time.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     run the targets (default: all)
#   scripts/fuzz.sh replay TARGET FILE...      run a target on inputs once, as the run does
#   scripts/fuzz.sh replay TARGET -            the same, on an input given in base64 on
#                                              standard input (as a finding is printed)
#
# TAVRO_FUZZ_PARALLEL=N runs N targets at a time (default: one a core; a
# target runs on one core, and the script itself only waits); TAVRO_FUZZ_TIMEOUT=S makes an input running
# longer than S seconds a finding (default 5; the targets take about a
# millisecond an input). An input that takes more than 512 MB, or asks for more
# at once, is a finding as a crash is: memory and time bombs count.
#
# A target's dictionary is fuzz/NAME.dict (NAME: the target's name without
# "fuzz_"), and libFuzzer flags of its own, one a line ('#' starts a comment),
# fuzz/NAME.flags, which come after the script's and so win over them.
#
# Each target's corpus is kept in build-fuzz/corpus/TARGET from run to run and
# merged after each (inputs that add no coverage are dropped); the seeds are
# made afresh in build-fuzz/seeds/TARGET. A target's line tells how many inputs
# it ran and how fast, and what it covered. An input that fails lands in
# build-fuzz/findings/TARGET/, is printed in base64 with the command that
# replays it, and the script exits non-zero.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$PWD/build-fuzz"
limits=(-rss_limit_mb=512 -malloc_limit_mb=512 -timeout="${TAVRO_FUZZ_TIMEOUT:-5}")
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

source scripts/lib/compiler_cache.sh
compiler_cache "$PWD"

configure() {
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache_flags[@]}" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTAVRO_FUZZ=ON -DTAVRO_TESTS=OFF -DTAVRO_SAMPLE_ISSUE=OFF -DTAVRO_BENCH=OFF >/dev/null
}

if [ "${1:-}" = replay ]; then
  [ $# -ge 3 ] || { echo "usage: scripts/fuzz.sh replay TARGET FILE... | scripts/fuzz.sh replay TARGET -" >&2; exit 2; }
  target=$2
  shift 2
  configure
  cmake --build "$build" --target "$target" >/dev/null
  inputs=()
  for file in "$@"; do
    if [ "$file" = - ]; then
      file=$(mktemp "${TMPDIR:-/tmp}/tavro-finding-XXXXXX")
      base64 -d >"$file"
      echo "the input is in $file"
    fi
    # Absolute: each target works in a temporary folder of its own.
    inputs+=("$(realpath "$file")")
  done
  exec "$build/fuzz/$target" "${limits[@]}" "${inputs[@]}"
fi

seconds=${1:-30}
shift || true
configure
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <"$build/fuzz/targets"
cmake --build "$build" --target fuzz_seeds "${targets[@]}" -j "$(nproc)"
rm -rf "$build/seeds"
"$build/fuzz/fuzz_seeds" "$build/seeds" >/dev/null

# The last line of the run's own report: "#N DONE cov: C ft: F corp: K/SIZE ... exec/s: R ...".
field() { grep -o "$1: [0-9]*" <<<"$2" | head -n 1 | grep -o '[0-9]*$' || echo 0; }

run_one() {
  local t=$1
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/findings/$t.log"
  mkdir -p "$corpus" "$findings" "$build/seeds/$t"
  local dict=()
  [ -f "fuzz/${t#fuzz_}.dict" ] && dict=(-dict="$PWD/fuzz/${t#fuzz_}.dict")
  local own=()
  [ -f "fuzz/${t#fuzz_}.flags" ] && mapfile -t own < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "fuzz/${t#fuzz_}.flags")
  if "$build/fuzz/$t" "$corpus" "$build/seeds/$t" "${dict[@]}" "${limits[@]}" -max_total_time="$seconds" \
      -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings/" "${own[@]}" >"$log" 2>&1; then
    local done_line runs
    done_line=$(grep 'DONE' "$log" | tail -n 1)
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$')
    # Only what adds coverage stays in the corpus.
    local merged="$build/corpus/$t.merged"
    rm -rf "$merged" && mkdir -p "$merged"
    "$build/fuzz/$t" -merge=1 "${limits[@]}" "$merged" "$corpus" >"$log.merge" 2>&1 && rm -rf "$corpus" &&
      mv "$merged" "$corpus"
    printf '%s: %d inputs in %ss, %d a second; coverage %d edges, %d features; corpus %d inputs; no finding\n' \
      "$t" "$runs" "$seconds" "$(field exec/s "$done_line")" "$(field cov "$done_line")" "$(field ft "$done_line")" \
      "$(find "$corpus" -type f | wc -l)"
  else
    echo "$t: FINDING (the run's log: $log)"
    tail -n 60 "$log"
    local artifact
    artifact=$(grep -o "Test unit written to .*" "$log" | tail -n 1 | sed 's/Test unit written to //')
    if [ -n "$artifact" ] && [ -f "$artifact" ]; then
      echo "$t: the input ($(stat -c %s "$artifact") bytes, $artifact); to replay it, run in the source tree:"
      echo "scripts/fuzz.sh replay $t - <<'EOF'"
      base64 "$artifact"
      echo "EOF"
    fi
    return 1
  fi
}

parallel=${TAVRO_FUZZ_PARALLEL:-$(nproc)}
[ "$parallel" -ge 1 ] || parallel=1
# Each run's lines are printed whole once it ends.
declare -A report_of
status=0
finish_one() {
  local pid
  wait -n -p pid || status=1
  cat "${report_of[$pid]}"
  rm -f "${report_of[$pid]}"
  unset "report_of[$pid]"
}
for t in "${targets[@]}"; do
  report=$(mktemp "${TMPDIR:-/tmp}/tavro-fuzz-report-XXXXXX")
  run_one "$t" >"$report" &
  report_of[$!]=$report
  [ ${#report_of[@]} -lt "$parallel" ] || finish_one
done
while [ ${#report_of[@]} -gt 0 ]; do finish_one; done
exit $status
