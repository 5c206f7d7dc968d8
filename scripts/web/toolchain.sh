# shellcheck shell=bash
# Debian's emscripten as the browser build uses it. Sourced by scripts/web.sh;
# web_cmake needs web_prefix, the libraries' prefix (scripts/web/deps.sh).

# Debian's emscripten ships its system libraries prebuilt in a frozen cache
# beside it; with EM_CACHE pointing elsewhere emcc would try to build them and
# fail.
unset EM_CACHE
# Its JavaScript optimizer (any -O level) needs acorn, a node module that
# Debian installs outside node's default search path.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

web_node_bin=$(command -v node || echo /usr/bin/node)
# The generated loader fetches the .wasm with fetch() wherever the global
# exists, and node's fetch takes no file paths.
web_node_flags=(--no-experimental-fetch)

web_node() { "$web_node_bin" "${web_node_flags[@]}" "$@"; }

# emcmake cmake with the libraries' prefix as the one place packages, headers,
# libraries and .pc files are found: the machine's own pkg-config path would
# hand out the Linux libraries. emcmake's own emulator for CMake's checks is
# node --experimental-wasm-threads, an option node 20 rejects with exit code
# 9, which CMake's type-size checks take for the size.
# A build folder configured against another prefix starts afresh, since its
# cache keeps the paths it found there.
web_cmake() {
  local emulator build="" arg previous="" fresh=()
  emulator=$(IFS=';' && echo "$web_node_bin;${web_node_flags[*]}")
  for arg in "$@"; do
    [ "$previous" != -B ] || build=$arg
    previous=$arg
  done
  if [ -f "$build/CMakeCache.txt" ] &&
    ! grep -qxF "CMAKE_FIND_ROOT_PATH:UNINITIALIZED=$web_prefix" "$build/CMakeCache.txt"; then
    fresh=(--fresh)
  fi
  PKG_CONFIG_LIBDIR="$web_prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    emcmake cmake "${fresh[@]}" "$@" -DCMAKE_FIND_ROOT_PATH="$web_prefix" \
    -DCMAKE_PREFIX_PATH="$web_prefix" "-DCMAKE_CROSSCOMPILING_EMULATOR=$emulator"
}
