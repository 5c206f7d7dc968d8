# shellcheck shell=bash
# The browser build's libraries: Debian's source packages built to wasm with
# Debian's emscripten, once per machine. Sourced by scripts/web.sh after
# toolchain.sh, which provide web_root, web_jobs, web_sudo and web_cmake;
# web_deps sets web_prefix, the folder web_cmake finds them in.
#
# A build lives in TAVRO_WEB_CACHE (by default ~/.cache/tavro/web-deps) under a
# key made of the source packages' versions, the toolchain's and the content
# of this file and toolchain.sh, and counts only once its stamp is written
# after the last install.
# A folder without the stamp is the rest of a failed or killed build and is
# built again from scratch.

web_deps_recipes=("${BASH_SOURCE[0]}" "$(dirname "${BASH_SOURCE[0]}")/toolchain.sh")

# Each source package with a binary package built from it: the binary lists
# name the source version, so finding a cached build needs no deb-src lines
# and no network.
web_deps_sources=(
  libsdl2=libsdl2-dev
  zlib=zlib1g-dev
  libpng1.6=libpng-dev
  libjpeg-turbo=libjpeg62-turbo-dev
  xxhash=libxxhash-dev
  libogg=libogg-dev
  libvorbis=libvorbis-dev
  libopenmpt=libopenmpt-dev
)
web_deps_toolchain=(emscripten clang-14 lld-14 binaryen)
web_debsrc_file=/etc/apt/sources.list.d/tavro-web-src.sources

# Lines "source NAME VERSION", "tool PACKAGE VERSION" and "recipe HASH";
# fails when the apt lists do not know a package.
web_deps_manifest() {
  local entry bins=() records src bin name version
  for entry in "${web_deps_sources[@]}"; do bins+=("${entry#*=}"); done
  if ! records=$(apt-cache show --no-all-versions "${bins[@]}" 2>/dev/null); then
    echo "web.sh: apt's lists lack one of ${bins[*]}" >&2
    return 1
  fi
  # Each record as "PACKAGE SOURCE VERSION". A binary-only upload gives the
  # binary a version of its own and names the source's as
  # "Source: NAME (VERSION)".
  records=$(awk 'BEGIN { RS = "" } {
      package = ""; version = ""; source = ""
      n = split($0, line, "\n")
      for (i = 1; i <= n; i++) {
        if (line[i] ~ /^Package: /) package = substr(line[i], 10)
        else if (line[i] ~ /^Version: /) version = substr(line[i], 10)
        else if (line[i] ~ /^Source: /) source = substr(line[i], 9)
      }
      if (source == "") source = package
      if (source ~ / \(.*\)$/) {
        version = substr(source, index(source, "(") + 1); sub(/\)$/, "", version)
        sub(/ .*/, "", source)
      }
      print package, source, version
    }' <<<"$records")
  for entry in "${web_deps_sources[@]}"; do
    src=${entry%%=*} bin=${entry#*=}
    read -r name version < <(awk -v bin="$bin" '$1 == bin { print $2, $3; exit }' <<<"$records")
    if [ "$name" != "$src" ]; then
      echo "web.sh: $bin is built from ${name:-nothing apt knows}, not from $src" >&2
      return 1
    fi
    echo "source $src $version"
  done
  for entry in "${web_deps_toolchain[@]}"; do
    echo "tool $entry $(dpkg-query -W -f='${Version}' "$entry")"
  done
  echo "recipe $(cat "${web_deps_recipes[@]}" | sha256sum | cut -c 1-16)"
}

web_deps_key() { sha256sum <<<"$1" | cut -c 1-16; }

# deb-src stanzas for the Debian suites the machine installs from and has no
# deb-src lines for; fails when the lists name no Debian suite at all, as
# before the first apt-get update.
web_debsrc_entries() {
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  [ -f "$keyring" ] || keyring=""
  # shellcheck disable=SC2016 # apt's own $(FIELD) names
  apt-get indextargets --format '$(TARGET_OF)|$(ORIGIN)|$(REPO_URI)|$(RELEASE)|$(COMPONENT)' |
    sort -u | awk -F '|' -v keyring="$keyring" '
      $1 == "deb-src" { src[$3 "|" $4 "|" $5] = 1; next }
      $1 == "deb" && $2 == "Debian" && $5 != "" { deb[$3 "|" $4 "|" $5] = 1; seen = 1 }
      END {
        if (!seen) exit 3
        for (k in deb) if (!(k in src)) {
          split(k, f, "|"); suite = f[1] "|" f[2]; comps[suite] = comps[suite] " " f[3]
        }
        for (s in comps) {
          split(s, f, "|")
          print "Types: deb-src"; print "URIs: " f[1]; print "Suites: " f[2]
          print "Components:" comps[s]
          if (keyring != "") print "Signed-By: " keyring
          print ""
        }
      }'
}

web_debsrc_add() {
  local entries
  if ! entries=$(web_debsrc_entries); then
    $web_sudo apt-get update -qq
    entries=$(web_debsrc_entries)
  fi
  if [ -n "$entries" ]; then
    printf '%s\n' "$entries" | $web_sudo tee "$web_debsrc_file" >/dev/null
  fi
  $web_sudo apt-get update -qq
}

# Takes the deb-src lines out again, with the source lists they brought, so
# that apt is left as it was found.
web_debsrc_remove() {
  [ -f "$web_debsrc_file" ] || return 0
  local lists
  # shellcheck disable=SC2016 # apt's own $(FIELD) names
  lists=$(apt-get indextargets --format '$(SOURCESENTRY) $(FILENAME)' 2>/dev/null |
    awk -v file="$web_debsrc_file" 'index($1, file ":") == 1 { print $2 }')
  $web_sudo rm -f "$web_debsrc_file"
  if [ -n "$lists" ]; then
    # shellcheck disable=SC2086
    $web_sudo rm -f $lists
  fi
}

# Ends the chain still building in the background, if any, and the deb-src
# lines: on every way out of a cold build.
web_deps_cleanup() {
  if [ -n "${web_deps_bg:-}" ]; then
    kill -- -"$web_deps_bg" 2>/dev/null || true
    web_deps_bg=""
  fi
  web_debsrc_remove
}

web_deps() {
  [ -z "${web_prefix:-}" ] || return 0
  bash "$web_root/scripts/deps.sh" web
  local cache=${TAVRO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavro/web-deps}
  local manifest key
  if manifest=$(web_deps_manifest) && key=$(web_deps_key "$manifest") &&
    [ -f "$cache/$key/complete" ]; then
    web_prefix=$cache/$key/prefix
    echo "web deps: $web_prefix"
    return 0
  fi
  mkdir -p "$cache"
  # Cold builds wait for each other: they share apt's sources and the cores.
  exec 9>"$cache/lock"
  if ! flock -n 9; then
    echo "web deps: waiting for another build of them to end"
    flock 9
  fi
  trap web_deps_cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  local start=$SECONDS
  web_debsrc_add
  # The update may have brought newer versions, and another run may have
  # built them meanwhile.
  manifest=$(web_deps_manifest)
  key=$(web_deps_key "$manifest")
  web_deps_dir=$cache/$key
  web_prefix=$web_deps_dir/prefix
  if [ ! -f "$web_deps_dir/complete" ]; then
    rm -rf "$web_deps_dir"
    mkdir -p "$web_deps_dir/work/src" "$web_deps_dir/logs"
    printf '%s\n' "$manifest" >"$web_deps_dir/manifest"
    web_deps_fetch "$manifest"
    web_debsrc_remove
    echo "web deps: sources fetched in $((SECONDS - start)) s"
    web_deps_build_all "$manifest"
    web_deps_check_prefix
    echo "built in $((SECONDS - start)) s with -j $web_jobs" >"$web_deps_dir/complete"
    rm -rf "$web_deps_dir/work"
    echo "web deps: built in $((SECONDS - start)) s"
  fi
  web_deps_cleanup
  trap - EXIT INT TERM
  exec 9>&-
  echo "web deps: $web_prefix"
}

web_deps_fetch() {
  local kind name version args=() sandbox=()
  while read -r kind name version; do
    [ "$kind" != source ] || args+=("$name=$version")
  done <<<"$1"
  # apt's download user cannot enter a cache under root's home; as root apt
  # would fall back to root after a warning.
  [ "$(id -u)" -ne 0 ] || sandbox=(-o APT::Sandbox::User=root)
  if ! (cd "$web_deps_dir/work/src" && apt-get source -qq "${sandbox[@]}" "${args[@]}") \
    >"$web_deps_dir/logs/sources.log" 2>&1; then
    echo "web deps: apt-get source failed:" >&2
    tail -n 20 "$web_deps_dir/logs/sources.log" >&2
    return 1
  fi
}

# SDL2's configure step is the longest by far and runs its checks one at a
# time, so it runs beside the chain of the others; compile steps take turns
# (web_deps_compile), each with one core fewer than allowed, left to the
# other chain's configure.
web_deps_build_all() {
  local kind name version
  declare -g -A web_deps_version=()
  while read -r kind name version; do
    [ "$kind" != source ] || web_deps_version[$name]=$version
  done <<<"$1"
  web_deps_compile_jobs=$((web_jobs > 1 ? web_jobs - 1 : 1))
  set -m
  web_deps_chain libsdl2 &
  web_deps_bg=$!
  set +m
  web_deps_chain zlib libpng1.6 libjpeg-turbo xxhash libogg libvorbis libopenmpt
  local rc=0
  wait "$web_deps_bg" || rc=$?
  web_deps_bg=""
  return "$rc"
}

web_deps_chain() {
  local name
  for name in "$@"; do
    web_deps_one "$name" || return 1
  done
}

# Builds one source package with its recipe web_deps_NAME SOURCE BUILD, its
# output in logs/NAME.log.
web_deps_one() {
  local name=$1 version=${web_deps_version[$1]} start=$SECONDS
  local upstream=${version#*:}
  upstream=${upstream%-*}
  local log=$web_deps_dir/logs/$name.log
  if ! "web_deps_${name//[.-]/_}" "$web_deps_dir/work/src/$name-$upstream" \
    "$web_deps_dir/work/build/$name" >"$log" 2>&1 </dev/null; then
    echo "web deps: $name $version failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
  echo "web deps: $name $version in $((SECONDS - start)) s"
}

web_deps_compile() { flock "$web_deps_dir/compile.lock" "$@"; }

# Configure, compile and install a CMake project; arguments go to configure.
web_deps_cmake() {
  local src=$1 build=$2
  shift 2
  web_cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$web_prefix" -DBUILD_SHARED_LIBS=OFF \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "$@" &&
    web_deps_compile cmake --build "$build" -j "$web_deps_compile_jobs" &&
    cmake --install "$build"
}

web_deps_libsdl2() {
  # Without -pthread SDL takes its thread-free path on emscripten: the audio
  # callback runs from the browser's audio processing.
  web_deps_cmake "$1" "$2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

web_deps_zlib() {
  # zlib's CMake build lists a Windows resource file that the Debian source
  # leaves out; its configure script builds the static library alone.
  (cd "$1" && CFLAGS=-O2 emconfigure ./configure --static --prefix="$web_prefix" &&
    web_deps_compile emmake make -j "$web_deps_compile_jobs" libz.a &&
    emmake make install)
}

web_deps_libpng1_6() {
  web_deps_cmake "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF \
    -DPNG_TESTS=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}

web_deps_libjpeg_turbo() {
  web_deps_cmake "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=OFF &&
    # Its size checks run under node; a size other than wasm32's means they
    # did not run.
    grep -q '^#define SIZEOF_SIZE_T  *4$' "$2/jconfigint.h"
}

web_deps_xxhash() {
  # Debian's reproducible-build change writes prefix=/usr into the .pc file.
  web_deps_cmake "$1/cmake_unofficial" "$2" -DXXHASH_BUILD_XXHSUM=OFF &&
    sed -i "s|^prefix=.*|prefix=$web_prefix|" "$web_prefix/lib/pkgconfig/libxxhash.pc"
}

web_deps_libogg() { web_deps_cmake "$1" "$2" -DINSTALL_DOCS=OFF; }

web_deps_libvorbis() { web_deps_cmake "$1" "$2"; }

web_deps_libopenmpt() {
  # configure cannot run what emcc makes; --host makes it a cross build for a
  # 32-bit target, as wasm32 is. libopenmpt reports a file it cannot load by
  # an exception that its C API catches: without -fexceptions emcc's code
  # cannot catch, and the throw ends the program.
  mkdir -p "$2" &&
    (cd "$2" && CFLAGS=-O2 CXXFLAGS="-O2 -fexceptions" \
      EM_PKG_CONFIG_PATH="$web_prefix/lib/pkgconfig" \
      emconfigure "$1/configure" --host=i686-pc-linux-gnu --prefix="$web_prefix" \
      --disable-shared --enable-static --disable-openmpt123 --disable-examples \
      --disable-tests --disable-doxygen-doc --without-mpg123 --without-portaudio \
      --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac \
      --without-sdl2 &&
      web_deps_compile emmake make -j "$web_deps_compile_jobs" &&
      emmake make install)
}

# A .pc or CMake file naming the machine's own headers or libraries would
# have the browser build compile against them.
web_deps_check_prefix() {
  if grep -rlE '/usr/(local/)?(include|lib)([/ ]|$)' "$web_prefix/lib/pkgconfig" \
    "$web_prefix/lib/cmake" >&2; then
    echo "web deps: the files above point into the machine's own libraries" >&2
    return 1
  fi
}
