#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with Debian's MinGW-w64 and runs the result under Wine.
#
#   scripts/windows.sh [-j N] [--rebuild-deps] [STAGE...]
#
# Stages, all of them in this order when none is named:
#   packages  installs the Debian packages the cross build needs (only those missing)
#   deps      cross-builds the libraries from Debian's source packages into a cache outside
#             the tree, keyed by their versions and the toolchain's; later runs reuse it
#   smoke     builds scripts/windows/smoke against the cache and runs it under Wine in Xvfb
#   build     builds Tavro for Windows against the cache in build-windows/tavro (the reader's
#             icon and the sample issue come from the Linux build in build/, made first)
#   test      runs the CTest tests labelled wine in the Linux build: the zip under Wine against
#             the Linux programs (tests/windows/)
#   zip       makes build-windows/tavro-VERSION-windows-x86_64.zip: the three programs,
#             SDL2.dll, the sample issue, README.txt and the licences of what they carry
# and, named alone:
#   env       prints the exports that point CMake and pkg-config at the cache (for a shell
#             that builds only for Windows: pkg-config then finds no Linux library)
# (`library NAME` is how the deps stage builds one library; it is not for use by hand.)
#
# -j N sets the build jobs (8 at most by default); --rebuild-deps builds the cache anew.
# The cache lives in $TAVRO_WINDOWS_CACHE, by default ${XDG_CACHE_HOME:-~/.cache}/tavro/windows.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
toolchain_file="$repo/cmake/mingw-w64-x86_64.cmake"
triplet=x86_64-w64-mingw32
cache_root="${TAVRO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavro/windows}"
jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
rebuild_deps=0

say() { printf 'windows.sh: %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

usage() { sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; }

# shellcheck source=windows/deps.sh source-path=SCRIPTDIR
source "$repo/scripts/windows/deps.sh"

stages=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) [ $# -ge 2 ] || die "-j needs a number"; jobs=$2; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --rebuild-deps) rebuild_deps=1; shift ;;
    -h|--help) usage; exit 0 ;;
    library) [ $# -eq 2 ] || die "library needs one name"; windows_build_library "$2"; exit 0 ;;
    packages|deps|smoke|build|zip|test|env) stages+=("$1"); shift ;;
    *) usage >&2; die "unknown stage or option: $1" ;;
  esac
done
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || die "-j needs a positive number, not '$jobs'"
[ ${#stages[@]} -gt 0 ] || stages=(packages deps smoke build zip test)

# Removed however the script ends: the deb-src list and other scratch files.
windows_cleanup=()
trap 'rm -rf "${windows_cleanup[@]}"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

packages_done=0
stage_packages() {
  [ $packages_done -eq 0 ] || return 0
  local missing=() p
  for p in "${windows_packages[@]}"; do
    [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "installing: ${missing[*]}"
    as_root apt-get update -qq
    DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends \
      "${missing[@]}" >&2
  fi
  packages_done=1
}

# "BINARY SOURCE-VERSION" for each binary package named: the version of its source that apt
# would install, which "Source: name (version)" gives when it differs (a binary-only
# rebuild), else the binary's own. One apt-cache call, since each reads the whole cache.
source_versions() {
  apt-cache show --no-all-versions "$@" 2>/dev/null | awk '
    function flush() { if (p != "") print p, (s != "" ? s : v); p = v = s = "" }
    /^$/ { flush() }
    /^Package:/ { p = $2 }
    /^Version:/ { v = $2 }
    /^Source:/ && $3 != "" { s = $3; gsub(/[()]/, "", s) }
    END { flush() }'
}

deps_manifest() {
  local entry src bin ver bins=() versions
  for entry in "${windows_sources[@]}"; do
    read -r src bin <<<"$entry"
    bins+=("$bin")
  done
  versions=$(source_versions "${bins[@]}")
  for entry in "${windows_sources[@]}"; do
    read -r src bin <<<"$entry"
    ver=$(awk -v b="$bin" '$1 == b { print $2 }' <<<"$versions")
    [ -n "$ver" ] || return 1
    printf 'source %s %s\n' "$src" "$ver"
  done
  dpkg-query -W -f='package ${Package} ${Version}\n' "${windows_toolchain_packages[@]}"
  printf 'recipe %s\n' "$(cat "$repo/scripts/windows/deps.sh" "$toolchain_file" | sha256sum | cut -c1-16)"
}

deps_prune() {
  local d
  for d in "$cache_root"/deps/*/; do
    if [ ! -f "$d/complete" ] || [ ! -f "$d/used" ]; then rm -rf "$d"; fi
  done
  # The key folders' names are hex digits, so ls's order is safe to read.
  # shellcheck disable=SC2012
  ls -1t "$cache_root"/deps/*/used 2>/dev/null | tail -n +4 | while read -r d; do
    rm -rf "$(dirname "$d")"
  done
}

deps_prefix=""
deps_done=0
stage_deps() {
  [ $deps_done -eq 0 ] || return 0
  stage_packages
  local manifest key dir
  if ! manifest=$(deps_manifest); then
    # A machine whose package lists were never fetched knows no candidate versions.
    as_root apt-get update -qq
    manifest=$(deps_manifest) || die "apt knows no version of some source package: $manifest"
  fi
  key=$(sha256sum <<<"$manifest" | cut -c1-16)
  dir="$cache_root/deps/$key"
  deps_prefix="$dir/prefix"
  # What the libraries' own builds and every later stage find them by; pkg-config reads
  # only the cache and MinGW's folder, never the build machine's .pc files.
  export TAVRO_WINDOWS_DEPS="$deps_prefix"
  export CMAKE_PREFIX_PATH="$deps_prefix"
  export PKG_CONFIG_LIBDIR="$deps_prefix/lib/pkgconfig:$deps_prefix/share/pkgconfig:/usr/$triplet/lib/pkgconfig"
  export PKG_CONFIG_PATH=""
  export PKG_CONFIG_SYSTEM_INCLUDE_PATH="/usr/$triplet/include"
  export PKG_CONFIG_SYSTEM_LIBRARY_PATH="/usr/$triplet/lib"
  unset PKG_CONFIG_SYSROOT_DIR
  mkdir -p "$cache_root/deps"
  # One build at a time per cache; a second run waits and then finds the stamp.
  exec 9>"$cache_root/deps/.lock"
  flock 9
  if [ $rebuild_deps -eq 1 ] || [ ! -f "$dir/complete" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    printf '%s\n' "$manifest" >"$dir/manifest"
    say "building the libraries into $dir with $jobs jobs"
    local start=$SECONDS
    windows_build_deps "$dir" "$manifest"
    # Written last: a cache without it is half built and is built again.
    printf 'built in %s s\n' $((SECONDS - start)) >"$dir/complete"
    say "libraries built in $((SECONDS - start)) s"
  else
    say "libraries from the cache: $dir ($(cat "$dir/complete"))"
  fi
  touch "$dir/used"
  deps_prune
  exec 9>&-
  deps_done=1
}

stage_env() {
  stage_deps
  printf 'export TAVRO_WINDOWS_DEPS=%q\n' "$TAVRO_WINDOWS_DEPS"
  printf 'export CMAKE_PREFIX_PATH=%q\n' "$CMAKE_PREFIX_PATH"
  printf 'export PKG_CONFIG_LIBDIR=%q\n' "$PKG_CONFIG_LIBDIR"
  printf 'export PKG_CONFIG_PATH=\n'
  printf 'export PKG_CONFIG_SYSTEM_INCLUDE_PATH=%q\n' "$PKG_CONFIG_SYSTEM_INCLUDE_PATH"
  printf 'export PKG_CONFIG_SYSTEM_LIBRARY_PATH=%q\n' "$PKG_CONFIG_SYSTEM_LIBRARY_PATH"
}

# A Wine prefix of our own, made once for each Wine version. Mono and Gecko stay off: Wine
# would otherwise offer to download them.
wine_env() {
  WINEPREFIX="$cache_root/wine/$(dpkg-query -W -f='${Version}' wine64)"
  export WINEPREFIX
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    local start=$SECONDS
    wineboot --init >/dev/null 2>&1
    wineserver --wait
    say "Wine prefix $WINEPREFIX made in $((SECONDS - start)) s"
  fi
}

# Runs a Windows program in Xvfb; Wine's server of our prefix is stopped before Xvfb goes.
under_wine() {
  # shellcheck disable=SC2016
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    bash -c '"$@"; status=$?; wineserver --wait; exit $status' wine-run wine "$@"
}

# A build folder configured against another cache starts afresh: CMake keeps the paths
# it found (SDL2_DIR, pkg-config's flags) in its cache.
windows_build_dir() {
  local build=$1
  if [ "$(cat "$build/deps-prefix" 2>/dev/null)" != "$deps_prefix" ]; then
    rm -rf "$build"
    mkdir -p "$build"
    printf '%s\n' "$deps_prefix" >"$build/deps-prefix"
  fi
}

stage_smoke() {
  stage_deps
  local build="$repo/build-windows/smoke" start=$SECONDS
  windows_build_dir "$build"
  if ! { cmake -S "$repo/scripts/windows/smoke" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DTAVRO_WINDOWS_DEPS="$deps_prefix" &&
         cmake --build "$build" -j "$jobs"; } >"$build/build.log" 2>&1; then
    cat "$build/build.log" >&2
    die "the smoke program did not build"
  fi
  # Only Windows' own DLLs and SDL2.dll: the C and C++ runtimes and every other library are
  # inside the program.
  local dll
  for dll in $("$triplet-objdump" -p "$build/tavro-windows-smoke.exe" "$build/SDL2.dll" |
               awk '/DLL Name:/ { print $3 }' | sort -u); do
    case "${dll,,}" in
      sdl2.dll|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll| \
      oleaut32.dll|imm32.dll|version.dll|winmm.dll|setupapi.dll|msvcrt.dll|api-ms-win-*) ;;
      *) die "the smoke program needs $dll, which Windows does not have" ;;
    esac
  done
  wine_env
  local out
  out=$(cd "$build" && under_wine ./tavro-windows-smoke.exe) ||
    die "the smoke program failed under Wine: $out"
  printf '%s\n' "$out"
  say "smoke program built and run in $((SECONDS - start)) s"
}

linux_build="$repo/build"
windows_build="$repo/build-windows/tavro"

# The Linux build gives what a cross build cannot run: the icon's pictures and the sample issue.
linux_done=0
stage_linux() {
  [ $linux_done -eq 0 ] || return 0
  cmake -S "$repo" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$linux_build" -j "$jobs" --target tavro_install_files sample-issue >&2
  linux_done=1
}

build_done=0
stage_build() {
  [ $build_done -eq 0 ] || return 0
  stage_deps
  stage_linux
  windows_build_dir "$windows_build"
  local icon="$windows_build/tavro.ico" pictures=() size start=$SECONDS
  for size in 16 32 48 64 128 256; do
    pictures+=("$size:$linux_build/dist/icons/${size}x${size}/apps/tavro.png")
  done
  bash "$repo/scripts/windows/make_ico.sh" "$icon" "${pictures[@]}"
  source "$repo/scripts/lib/compiler_cache.sh"
  compiler_cache "$repo"
  if ! { cmake -S "$repo" -B "$windows_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_WERROR=ON \
           "${compiler_cache_flags[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DTAVRO_WINDOWS_DEPS="$deps_prefix" \
           -DTAVRO_TESTS=OFF -DTAVRO_SAMPLE_ISSUE=OFF -DTAVRO_ICON_FILE="$icon" &&
         cmake --build "$windows_build" -j "$jobs"; } >"$windows_build/build.log" 2>&1; then
    grep -E 'error|FAILED' "$windows_build/build.log" | head -40 >&2
    die "Tavro did not build for Windows; the log: $windows_build/build.log"
  fi
  say "Tavro built for Windows in $((SECONDS - start)) s"
  build_done=1
}

windows_zip=""
stage_zip() {
  stage_build
  local version name folder
  version=$(sed -n 's/^project(tavro VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
  name="tavro-$version-windows-x86_64"
  folder="$repo/build-windows/$name"
  rm -rf "$folder" "$folder.zip"
  mkdir -p "$folder/issue" "$folder/licenses"
  cp "$windows_build/bin/tavro.exe" "$windows_build/bin/tavro-tool.exe" "$windows_build/bin/tavro-replay.exe" \
     "$deps_prefix/bin/SDL2.dll" "$folder/"
  cp "$linux_build/issue/library.dat" "$linux_build/issue/articles.dat" "$folder/issue/"
  sed 's/$/\r/' "$repo/README.md" >"$folder/README.txt"
  # Where fontconfig looks beside the program that carries it: etc\fonts.
  mkdir -p "$folder/etc/fonts"
  cp "$repo/scripts/windows/fonts.conf" "$folder/etc/fonts/fonts.conf"
  cp -r "$deps_prefix/share/licenses/." "$folder/licenses/"
  # Only Windows' own DLLs and SDL2.dll beside the programs.
  local dll
  for dll in $("$triplet-objdump" -p "$folder"/*.exe | awk '/DLL Name:/ { print $3 }' | sort -u); do
    case "${dll,,}" in
      sdl2.dll|kernel32.dll|user32.dll|gdi32.dll|advapi32.dll|shell32.dll|ole32.dll|bcrypt.dll| \
      oleaut32.dll|imm32.dll|version.dll|winmm.dll|setupapi.dll|msvcrt.dll|api-ms-win-*) ;;
      *) die "the programs need $dll, which Windows does not have" ;;
    esac
  done
  (cd "$repo/build-windows" && rm -f "$name.zip" && zip -qr -X "$name.zip" "$name")
  windows_zip="$repo/build-windows/$name.zip"
  say "made $windows_zip ($(du -k "$windows_zip" | cut -f1) KiB)"
}

# The Wine tests are CTest tests of the Linux build (label wine), told where the zip and
# the prefix are: tests/windows/wine_test.sh (the replay, the tools) and wine_window_test
# (the reader's real window, each on an X server of its own).
stage_test() {
  [ -n "$windows_zip" ] || stage_zip
  wine_env
  local start=$SECONDS
  cmake -S "$repo" -B "$linux_build" -DTAVRO_WINE_TESTS=ON -DTAVRO_WINDOWS_ZIP="$windows_zip" \
    -DTAVRO_WINE_PREFIX="$WINEPREFIX" >/dev/null
  cmake --build "$linux_build" -j "$jobs" --target tavro tavro-tool sample-issue wine_window_test >&2
  ctest --test-dir "$linux_build" -L wine --output-on-failure
  say "the Wine tests ran in $((SECONDS - start)) s"
}

for stage in "${stages[@]}"; do
  "stage_$stage"
done
