#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# the whole test suite through CTest; then the browser's reader and its tests,
# the Windows programs and their tests, the sanitizer build and the fuzzers.
# Each stage's time is printed as it ends ("test.sh: STAGE took N s").
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
stage_started=$SECONDS
stage_done() {
  echo "test.sh: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}
bash scripts/deps.sh
stage_done packages
jobs=$(nproc)
source scripts/lib/compiler_cache.sh
compiler_cache "$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON "${compiler_cache_flags[@]}" >/dev/null
cmake --build build -j "$jobs"
stage_done build
ctest --test-dir build --output-on-failure -j "$jobs"
stage_done suite
# The browser's reader: built with emscripten, then tested in headless Chromium
# against this build's reader (a reader folder that is missing fails the test).
bash scripts/web.sh -j "$jobs" reader
cmake -S . -B build -DTAVRO_WEB_TESTS=ON -DTAVRO_WEB_READER="$PWD/build-web/reader/read" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -L web
stage_done browser
# The Windows programs, cross-built and tested under Wine against this build.
bash scripts/windows.sh -j "$(( jobs < 8 ? jobs : 8 ))"
stage_done windows
# Then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzz target for 30 seconds.
bash scripts/sanitize.sh
stage_done sanitizers
bash scripts/fuzz.sh 30
stage_done fuzzing
echo "test.sh: everything passed in $((SECONDS - started)) s"
