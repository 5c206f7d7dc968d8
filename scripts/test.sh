#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# the whole test suite through CTest; then the sanitizer build and the fuzzers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# The Windows programs, cross-built and tested under Wine against this build.
bash scripts/windows.sh -j "$(( jobs < 8 ? jobs : 8 ))"
# Then the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and
# each fuzz target for 30 seconds.
bash scripts/sanitize.sh
bash scripts/fuzz.sh 30
