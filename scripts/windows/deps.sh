# The libraries of the Windows build: which Debian packages make them and how each is
# cross-built. Sourced by scripts/windows.sh, which defines repo, triplet, toolchain_file,
# jobs, say and die; the cache key hashes this file, so a change here builds the cache anew.
# shellcheck shell=bash disable=SC2034,SC2154

# What the cross build and the Wine runs need from Debian.
windows_packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
  nasm                 # libjpeg-turbo's SIMD code
  gperf                # fontconfig's table of object names
  m4                   # nettle's assembly sources
  python3              # fontconfig's configure asks for it
  cmake ninja-build make pkg-config dpkg-dev xz-utils zip unzip
  libtomlplusplus-dev  # toml++'s headers when the archive serves no source
  wine wine64 xvfb xauth
)

# Packages whose version changes what the libraries' code is made of.
windows_toolchain_packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix-runtime mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 libz-mingw-w64-dev nasm gperf cmake libtomlplusplus-dev
)

# Each source package with the binary package whose candidate version names the source's.
windows_sources=(
  "libsdl2 libsdl2-dev"
  "libjpeg-turbo libjpeg62-turbo-dev"
  "libpng1.6 libpng-dev"
  "libogg libogg-dev"
  "libvorbis libvorbis-dev"
  "libopenmpt libopenmpt-dev"
  "freetype libfreetype-dev"
  "expat libexpat1-dev"
  "fontconfig libfontconfig-dev"
  "xxhash libxxhash-dev"
  "tomlplusplus libtomlplusplus-dev"
  "libdeflate libdeflate-dev"
  "nettle nettle-dev"
  "libsamplerate libsamplerate0-dev"
)
# Built from its source when the archive serves it, else its installed headers are copied.
windows_optional_sources=(tomlplusplus)

# windows_deb_src [FILES...]: deb-src entries for the Debian suites that the machine's apt
# sources name (deb822 and one-line files alike; FILES instead of the machine's when given),
# so that apt-get source fetches the versions apt installs here.
# shellcheck disable=SC2120
windows_deb_src() {
  local codename
  codename=$(. /etc/os-release && printf '%s' "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 1
  local files=("$@") f
  if [ $# -eq 0 ]; then
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && files+=("$f")
    done
  fi
  awk -v codename="$codename" '
    function own(suite) { return suite == codename || index(suite, codename "-") == 1 }
    function flush(   n, i, s, list, kept) {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && enabled != "no" && uris != "") {
        n = split(suites, list, /[ \t]+/); kept = ""
        for (i = 1; i <= n; i++) if (list[i] != "" && own(list[i])) kept = kept " " list[i]
        if (kept != "") {
          printf "Types: deb-src\nURIs: %s\nSuites:%s\nComponents: %s\n", uris, kept, comps
          if (signed != "") printf "Signed-By: %s\n", signed
          printf "\n"
        }
      }
      types = uris = suites = comps = signed = enabled = ""
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*$/ { flush(); next }
    deb822 && /^[ \t]*#/ { next }
    # A continuation line: an inline key of Signed-By is the one field that has them.
    deb822 && /^[ \t]/ { if (field == "signed-by:") signed = signed "\n" $0; next }
    deb822 {
      field = tolower($1); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (field == "types:") types = value
      else if (field == "uris:") uris = value
      else if (field == "suites:") suites = value
      else if (field == "components:") comps = value
      else if (field == "signed-by:") signed = value
      else if (field == "enabled:") enabled = tolower(value)
      next
    }
    /^[ \t]*deb[ \t]/ {
      line = $0; sub(/^[ \t]*deb[ \t]+/, "", line); opts = ""
      if (line ~ /^\[/) { opts = line; sub(/\].*/, "]", opts); sub(/^\[[^]]*\][ \t]*/, "", line) }
      n = split(line, w, /[ \t]+/)
      if (n >= 3 && own(w[2])) {
        comps = w[3]; for (i = 4; i <= n; i++) comps = comps " " w[i]
        signed = ""
        if (match(opts, /signed-by=[^] \t]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
        printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n", w[1], w[2], comps
        if (signed != "") printf "Signed-By: %s\n", signed
        printf "\n"
      }
      comps = signed = ""
    }
    END { flush() }
  ' "${files[@]}"
}

# Fetches and unpacks (with Debian's patches) each source package into $work/src/NAME.
# apt reads the deb-src entries from a list of its own under $work/apt, with its own
# package lists and cache, so the machine's apt configuration and state stay as they are.
windows_fetch_sources() {
  local work=$1 manifest=$2 apt="$1/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$work/src"
  : >"$apt/sources.list"
  # shellcheck disable=SC2119
  windows_deb_src >"$apt/sources.list.d/debian-src.sources"
  [ -s "$apt/sources.list.d/debian-src.sources" ] ||
    die "no Debian suite in the apt sources to take deb-src entries from"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache"
              -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
  # The lists belong to root here; _apt could not write them.
  if [ "$(id -u)" -eq 0 ]; then opts+=(-o APT::Sandbox::User=root); fi
  apt-get "${opts[@]}" -qq update >&2
  local wanted=() optional=() src ver
  while read -r _ src ver; do
    if [[ " ${windows_optional_sources[*]} " == *" $src "* ]]; then optional+=("$src=$ver")
    else wanted+=("$src=$ver"); fi
  done < <(grep '^source ' <<<"$manifest")
  (cd "$work/src" && apt-get "${opts[@]}" -qq --download-only source "${wanted[@]}" >&2)
  for src in "${optional[@]}"; do
    if ! (cd "$work/src" && apt-get "${opts[@]}" -qq --download-only source "$src") \
           >"$work/log/${src%%=*}.fetch.log" 2>&1; then
      say "the archive serves no source of ${src%%=*}; its installed files stand in"
      rm -f "$work/src/${src%%=*}_"*
    fi
  done
  rm -rf "$apt"
  local dsc name pids=()
  for dsc in "$work"/src/*.dsc; do
    name=$(basename "$dsc"); name=${name%%_*}
    dpkg-source -x "$dsc" "$work/src/$name" >"$work/log/$name.unpack.log" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || die "unpacking a source package failed (logs in $work/log)"; done
}

# Each library with the ones it is built against; independent ones build side by side.
windows_libraries=(
  "runtime"
  "sdl2"
  "jpeg"
  "png"
  "ogg"
  "vorbis ogg"
  "openmpt ogg vorbis"
  "freetype png"
  "expat"
  "fontconfig freetype expat"
  "xxhash"
  "tomlplusplus"
  "deflate"
  "nettle"
  "samplerate"
)

# Fetches and unpacks the sources, then builds the libraries into DIR/prefix (static
# archives; SDL2 as SDL2.dll), with their licence texts in prefix/share/licenses. One GNU
# make runs them all, so their own makes share its jobserver: $jobs jobs in all.
windows_build_deps() {
  local dir=$1 manifest=$2
  export WINDOWS_DEPS_WORK="$dir/work"
  mkdir -p "$WINDOWS_DEPS_WORK/log" "$TAVRO_WINDOWS_DEPS"
  windows_cleanup+=("$WINDOWS_DEPS_WORK/apt")
  local start=$SECONDS
  windows_fetch_sources "$WINDOWS_DEPS_WORK" "$manifest"
  say "  sources fetched and unpacked in $((SECONDS - start)) s"
  local makefile="$WINDOWS_DEPS_WORK/libraries.mk" entry name after all=()
  for entry in "${windows_libraries[@]}"; do
    read -r name after <<<"$entry"
    all+=("$name")
    printf '%s: %s\n\t+@bash %q library %s\n' "$name" "$after" "$repo/scripts/windows.sh" "$name"
  done >"$makefile"
  printf '.PHONY: all %s\nall: %s\n' "${all[*]}" "${all[*]}" >>"$makefile"
  make -s -j "$jobs" -f "$makefile" all || die "building the libraries failed"
  # A .pc file pointing into the build machine's /usr would hand Linux headers to the build.
  if grep -nE '^[A-Za-z_]+=/usr(/|$)' "$TAVRO_WINDOWS_DEPS"/lib/pkgconfig/*.pc | grep -v "=/usr/$triplet"; then
    die "these pkg-config files name the build machine's folders"
  fi
  rm -rf "$WINDOWS_DEPS_WORK"
}

# One library, run by the make of windows_build_deps: its output goes to a log of its own.
windows_build_library() {
  local name=$1 start=$SECONDS
  windows_work=$WINDOWS_DEPS_WORK
  windows_prefix=$TAVRO_WINDOWS_DEPS
  cd "$windows_work"
  # In the background so that set -e holds inside (a tested command would switch it off).
  (set -e; "windows_build_$name") >"$windows_work/log/$name.log" 2>&1 &
  if ! wait $!; then
    tail -n 30 "$windows_work/log/$name.log" >&2
    die "building $name failed; its log: $windows_work/log/$name.log"
  fi
  say "  $name built in $((SECONDS - start)) s"
}

# Fails the library's build when one of its files did not reach the prefix.
windows_expect() { # FILE... (relative to the prefix)
  local f
  for f in "$@"; do
    [ -e "$windows_prefix/$f" ] || { echo "not installed: $windows_prefix/$f"; return 1; }
  done
}

windows_licence() { # NAME FILE...
  mkdir -p "$windows_prefix/share/licenses/$1"
  cp "${@:2}" "$windows_prefix/share/licenses/$1/"
}

# Makefiles rather than Ninja: make takes its jobs from the jobserver it inherits.
windows_cmake() { # SOURCE-NAME SOURCE-FOLDER CMAKE-ARGS...
  local build="$windows_work/build/$1"
  cmake -S "$2" -B "$build" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" -DTAVRO_WINDOWS_DEPS="$windows_prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$windows_prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "${@:3}"
  make -C "$build"
  make -C "$build" install
}

windows_configure() { # SOURCE-NAME CONFIGURE-ARGS...
  local build="$windows_work/build/$1"
  mkdir -p "$build"
  (cd "$build" &&
   "$windows_work/src/$1/configure" \
     --host="$triplet" --build="$(dpkg-architecture -qDEB_BUILD_GNU_TYPE)" \
     --prefix="$windows_prefix" --libdir="$windows_prefix/lib" \
     --disable-shared --enable-static --disable-dependency-tracking \
     CC="$triplet-gcc-posix" CXX="$triplet-g++-posix" AR="$triplet-gcc-ar-posix" \
     RANLIB="$triplet-gcc-ranlib-posix" CFLAGS=-O2 CXXFLAGS=-O2 \
     CPPFLAGS="-I$windows_prefix/include" LDFLAGS="-L$windows_prefix/lib" \
     PKG_CONFIG="pkg-config --static" "${@:2}" &&
   make && make install)
}

# zlib, the C runtime, winpthreads, libgcc and libstdc++ come built with the toolchain's
# packages and end up inside the programs: only their licences are copied.
windows_build_runtime() {
  windows_licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright
  windows_licence mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright
  windows_licence gcc-runtime /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
}

windows_build_sdl2() {
  local src="$windows_work/src/libsdl2"
  windows_cmake libsdl2 "$src" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
  windows_licence libsdl2 "$src/LICENSE.txt" "$src/debian/copyright"
  windows_expect bin/SDL2.dll lib/libSDL2.dll.a lib/libSDL2main.a lib/cmake/SDL2/SDL2Config.cmake lib/pkgconfig/sdl2.pc include/SDL2/SDL.h
}

windows_build_jpeg() {
  local src="$windows_work/src/libjpeg-turbo"
  # Its own GNUInstallDirs reads a relative LIBDIR as relative to the working folder.
  # REQUIRE_SIMD turns a missing or broken nasm into a failed build, not a slow library.
  windows_cmake libjpeg-turbo "$src" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm \
    -DCMAKE_INSTALL_LIBDIR="$windows_prefix/lib"
  windows_licence libjpeg-turbo "$src/LICENSE.md" "$src/README.ijg" "$src/debian/copyright"
  windows_expect lib/libjpeg.a lib/pkgconfig/libjpeg.pc include/jpeglib.h include/jconfig.h
}

windows_build_png() {
  local src="$windows_work/src/libpng1.6"
  windows_cmake libpng1.6 "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  windows_licence libpng1.6 "$src/LICENSE" "$src/debian/copyright"
  windows_expect lib/libpng16.a lib/libpng.a lib/pkgconfig/libpng.pc include/png.h
}

windows_build_ogg() {
  local src="$windows_work/src/libogg"
  windows_cmake libogg "$src" -DINSTALL_DOCS=OFF
  windows_licence libogg "$src/COPYING" "$src/debian/copyright"
  windows_expect lib/libogg.a lib/pkgconfig/ogg.pc include/ogg/ogg.h
}

windows_build_vorbis() {
  local src="$windows_work/src/libvorbis"
  windows_cmake libvorbis "$src"
  windows_licence libvorbis "$src/COPYING" "$src/debian/copyright"
  windows_expect lib/libvorbis.a lib/libvorbisenc.a lib/libvorbisfile.a lib/pkgconfig/vorbisfile.pc lib/pkgconfig/vorbisenc.pc include/vorbis/vorbisfile.h
}

windows_build_openmpt() {
  local src="$windows_work/src/libopenmpt"
  windows_configure libopenmpt --with-zlib --with-ogg --with-vorbis --with-vorbisfile \
    --without-mpg123 --without-portaudio --without-portaudiocpp --without-pulseaudio \
    --without-sdl2 --without-sndfile --without-flac \
    --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc
  windows_licence libopenmpt "$src/LICENSE" "$src/debian/copyright"
  windows_expect lib/libopenmpt.a lib/pkgconfig/libopenmpt.pc include/libopenmpt/libopenmpt.h
}

windows_build_freetype() {
  local src="$windows_work/src/freetype"
  # As Debian's: zlib and PNG (colour bitmaps); no Brotli, which only WOFF2 files need.
  windows_cmake freetype "$src" -DFT_REQUIRE_ZLIB=ON -DFT_REQUIRE_PNG=ON \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
  windows_licence freetype "$src/LICENSE.TXT" "$src/docs/FTL.TXT" "$src/debian/copyright"
  windows_expect lib/libfreetype.a lib/pkgconfig/freetype2.pc include/freetype2/ft2build.h
}

windows_build_expat() {
  local src="$windows_work/src/expat/expat"
  # Debian's security fixes test "#if XML_DTD == 1", which an empty #cmakedefine fails.
  sed -i -e 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' \
         -e 's/^#cmakedefine XML_NS$/#cmakedefine XML_NS 1/' "$src/expat_config.h.cmake"
  grep -q '^#cmakedefine XML_DTD 1$' "$src/expat_config.h.cmake"
  grep -q '^#cmakedefine XML_NS 1$' "$src/expat_config.h.cmake"
  windows_cmake expat "$src" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF \
    -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=ON
  windows_licence expat "$src/COPYING" "$windows_work/src/expat/debian/copyright"
  windows_expect lib/libexpat.a lib/pkgconfig/expat.pc include/expat.h
}

windows_build_fontconfig() {
  local src="$windows_work/src/fontconfig"
  # No fc-cache run at install: it is a Windows program, and fonts are found where it runs.
  windows_configure fontconfig --disable-docs --disable-nls --disable-cache-build
  windows_licence fontconfig "$src/COPYING" "$src/debian/copyright"
  windows_expect lib/libfontconfig.a lib/pkgconfig/fontconfig.pc include/fontconfig/fontconfig.h etc/fonts/fonts.conf
}

windows_build_xxhash() {
  local src="$windows_work/src/xxhash"
  windows_cmake xxhash "$src/cmake_unofficial" -DXXHASH_BUILD_XXHSUM=OFF
  # Debian's reproducibility patch writes prefix=/usr into the .pc file.
  sed -i "s|^prefix=/usr\$|prefix=$windows_prefix|" "$windows_prefix/lib/pkgconfig/libxxhash.pc"
  windows_licence xxhash "$src/LICENSE" "$src/debian/copyright"
  windows_expect lib/libxxhash.a lib/pkgconfig/libxxhash.pc include/xxhash.h
}

windows_build_tomlplusplus() {
  local src="$windows_work/src/tomlplusplus"
  mkdir -p "$windows_prefix/include"
  if [ -d "$src" ]; then
    cp -r "$src/include/toml++" "$windows_prefix/include/"
    windows_licence tomlplusplus "$src/LICENSE" "$src/debian/copyright"
  else
    cp -r /usr/include/toml++ "$windows_prefix/include/"
    windows_licence tomlplusplus /usr/share/doc/libtomlplusplus-dev/copyright
  fi
  # Header-only: the build machine's package describes a shared library instead.
  local version
  version=$(sed -n 's/^#define TOML_LIB_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\).*/\2/p' \
              "$windows_prefix"/include/toml++/impl/version.h* | paste -sd.)
  mkdir -p "$windows_prefix/lib/cmake/tomlplusplus" "$windows_prefix/lib/pkgconfig"
  cat >"$windows_prefix/lib/cmake/tomlplusplus/tomlplusplusConfig.cmake" <<'CMAKE'
if(NOT TARGET tomlplusplus::tomlplusplus)
  get_filename_component(_toml_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_toml_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1")
  target_compile_features(tomlplusplus::tomlplusplus INTERFACE cxx_std_17)
  unset(_toml_prefix)
endif()
CMAKE
  cat >"$windows_prefix/lib/cmake/tomlplusplus/tomlplusplusConfigVersion.cmake" <<CMAKE
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
CMAKE
  cat >"$windows_prefix/lib/pkgconfig/tomlplusplus.pc" <<PC
prefix=$windows_prefix
includedir=\${prefix}/include

Name: tomlplusplus
Description: TOML config file parser and serializer for C++ (header-only)
Version: $version
Cflags: -I\${includedir} -DTOML_HEADER_ONLY=1
PC
  windows_expect include/toml++/toml.h lib/cmake/tomlplusplus/tomlplusplusConfig.cmake lib/pkgconfig/tomlplusplus.pc
}

windows_build_deflate() {
  local src="$windows_work/src/libdeflate"
  # Its Makefile tells Windows by the compiler's target; only the static library is made.
  make -C "$src" CC="$triplet-gcc-posix" AR="$triplet-gcc-ar-posix" CFLAGS=-O2 libdeflatestatic.lib
  mkdir -p "$windows_prefix/include" "$windows_prefix/lib/pkgconfig"
  cp "$src/libdeflate.h" "$windows_prefix/include/"
  cp "$src/libdeflatestatic.lib" "$windows_prefix/lib/libdeflate.a"
  printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: libdeflate\nDescription: Fast implementation of DEFLATE, zlib, and gzip\nVersion: %s\nLibs: -L${libdir} -ldeflate\nCflags: -I${includedir}\n' \
    "$windows_prefix" "$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$src/libdeflate.h")" \
    >"$windows_prefix/lib/pkgconfig/libdeflate.pc"
  windows_licence libdeflate "$src/COPYING" "$src/debian/copyright"
  windows_expect lib/libdeflate.a lib/pkgconfig/libdeflate.pc include/libdeflate.h
}

windows_build_nettle() {
  local src="$windows_work/src/nettle"
  # Hashes and MACs only: the public-key half (hogweed) would need GMP.
  windows_configure nettle --disable-public-key --disable-documentation --disable-openssl --disable-fat
  windows_licence nettle "$src/COPYINGv3" "$src/COPYING.LESSERv3" "$src/debian/copyright"
  windows_expect lib/libnettle.a lib/pkgconfig/nettle.pc include/nettle/sha2.h include/nettle/hmac.h
}

windows_build_samplerate() {
  local src="$windows_work/src/libsamplerate"
  windows_cmake libsamplerate "$src" -DLIBSAMPLERATE_EXAMPLES=OFF -DLIBSAMPLERATE_INSTALL=ON
  windows_licence libsamplerate "$src/COPYING" "$src/debian/copyright"
  windows_expect lib/libsamplerate.a lib/pkgconfig/samplerate.pc include/samplerate.h
}
