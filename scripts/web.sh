#!/usr/bin/env bash
# The browser build, with Debian's emscripten.
#
#   scripts/web.sh [-j N] [STAGE...]
#
# Stages run in the order given, all of them when none is named:
#   deps    installs the Debian packages it needs (scripts/deps.sh web) and
#           builds the libraries to wasm from Debian's source packages into a
#           machine-local cache (scripts/web/deps.sh); a cached build is
#           found in seconds
#   smoke   builds scripts/web/smoke against those libraries in build-web/smoke
#           and runs it under node
#   reader  builds the reader for the browser in build-web/reader: read/ there
#           holds index.html, tavro.js and tavro.wasm, what
#           `tavro-tool publish --reader` puts in a site; tells their size gzipped
# Every stage brings what it needs first. -j N caps the processes a stage runs
# at once (default: all cores).
set -euo pipefail
web_root=$(cd "$(dirname "$0")/.." && pwd)

usage() { sed -n '2,/^set -euo/{/^set/d;s/^# \{0,1\}//;p}' "$0"; }

web_jobs=$(nproc)
stages=()
while [ $# -gt 0 ]; do
  case $1 in
    -j) web_jobs=${2:?-j needs a number}; shift 2 ;;
    -j*) web_jobs=${1#-j}; shift ;;
    -h | --help) usage; exit 0 ;;
    deps | smoke | reader) stages+=("$1"); shift ;;
    *) echo "web.sh: no stage or option $1" >&2; usage >&2; exit 2 ;;
  esac
done
if ! [[ $web_jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "web.sh: -j takes a number of processes, not $web_jobs" >&2
  exit 2
fi
[ ${#stages[@]} -gt 0 ] || stages=(deps smoke reader)
web_sudo=""
[ "$(id -u)" -eq 0 ] || web_sudo=sudo

# shellcheck source=web/toolchain.sh
source "$web_root/scripts/web/toolchain.sh"
# shellcheck source=web/deps.sh
source "$web_root/scripts/web/deps.sh"

# The smoke program links every library and uses each once: a library built
# for the wrong target or with the wrong flags fails here, not in the reader.
# Sizes are reported gzipped, as a server sends them: the smoke program with
# every library, and a minimal SDL2 program, each plain and with ASYNCIFY.
web_smoke() {
  web_deps
  local build=$web_root/build-web/smoke
  web_cmake -S "$web_root/scripts/web/smoke" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$web_jobs"
  web_node "$build/tavro-web-smoke.js"
  echo "with ASYNCIFY:"
  web_node "$build/tavro-web-smoke-asyncify.js"
  local program js wasm
  for program in tavro-web-smoke tavro-web-smoke-asyncify tavro-web-sdl-window \
    tavro-web-sdl-window-asyncify; do
    js=$(gzip -9 <"$build/$program.js" | wc -c)
    wasm=$(gzip -9 <"$build/$program.wasm" | wc -c)
    echo "$program: $(((js + wasm) / 1024)) KiB gzipped (.js $((js / 1024)) KiB, .wasm $((wasm / 1024)) KiB)"
  done
}

web_reader() {
  web_deps
  local build=$web_root/build-web/reader
  source "$web_root/scripts/lib/compiler_cache.sh"
  compiler_cache "$web_root"
  web_cmake -S "$web_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON \
    "${compiler_cache_flags[@]}" -DTAVRO_TESTS=OFF -DTAVRO_SAMPLE_ISSUE=OFF >/dev/null
  cmake --build "$build" -j "$web_jobs"
  local js wasm
  js=$(gzip -9 <"$build/read/tavro.js" | wc -c)
  wasm=$(gzip -9 <"$build/read/tavro.wasm" | wc -c)
  echo "reader: $(((js + wasm) / 1024)) KiB gzipped (.js $((js / 1024)) KiB, .wasm $((wasm / 1024)) KiB) in $build/read"
}

for stage in "${stages[@]}"; do
  case $stage in
    deps) web_deps ;;
    smoke) web_smoke ;;
    reader) web_reader ;;
  esac
done
