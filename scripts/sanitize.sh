#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# (TAVRO_SANITIZE=ON) in build-asan and runs it through CTest. Any sanitizer
# report, leaks included, fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
build=build-asan
source scripts/lib/compiler_cache.sh
compiler_cache "$PWD"
# Warnings are errors in the normal build; with the sanitizers g++ 12 gives
# false maybe-uninitialized warnings inside the standard library's headers.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRO_WERROR=OFF \
  -DTAVRO_SANITIZE=ON "${compiler_cache_flags[@]}" >/dev/null
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp}
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
