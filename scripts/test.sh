#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# the whole test suite through CTest; then the sanitizer build and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
source scripts/lib/compiler_cache.sh
compiler_cache "$PWD"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON "${compiler_cache_flags[@]}" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The browser's reader: built with emscripten, then tested in headless Chromium
# against this build's reader (a reader folder that is missing fails the test).
bash scripts/web.sh -j "$jobs" reader
cmake -S . -B build -DTAVRO_WEB_TESTS=ON -DTAVRO_WEB_READER="$PWD/build-web/reader/read" >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -L web
# The Windows programs, cross-built and tested under Wine against this build.
bash scripts/windows.sh -j "$(( jobs < 8 ? jobs : 8 ))"
# Then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzz target for 30 seconds.
bash scripts/sanitize.sh
bash scripts/fuzz.sh 30
