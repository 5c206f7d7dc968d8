# Sourced by the build scripts: Tavro's own objects are compiled through ccache,
# kept in a machine-local folder, so a run on a fresh clone compiles only the
# sources that changed since the last run on this machine (CI on two cores
# spends most of its time compiling). Paths under the clone are hashed relative
# to it, so clones in different folders share the cache; what a cached object
# holds of its folder is only the debugger's compile folder.
#   compiler_cache ROOT   sets the array compiler_cache_flags: CMake options that
#                         put ccache in front of the C and C++ compilers (empty,
#                         and the build runs without it, when ccache is missing)
# TAVRO_CCACHE=0 turns it off; CCACHE_DIR and CCACHE_MAXSIZE are honoured.
compiler_cache() {
  compiler_cache_flags=()
  [ "${TAVRO_CCACHE:-1}" != 0 ] || return 0
  command -v ccache >/dev/null 2>&1 || return 0
  export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tavro/ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
  export CCACHE_BASEDIR="$1"
  export CCACHE_NOHASHDIR=1
  # A compiler upgraded in place has a new body, not always a new date.
  export CCACHE_COMPILERCHECK=content
  compiler_cache_flags=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}
