#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample issue need,
# and only those that are missing (apt-get update runs only then).
# `deps.sh web` installs instead what the browser build (scripts/web.sh) needs.
set -euo pipefail
native=(
  cmake ninja-build g++ pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libdeflate-dev libjpeg62-turbo-dev libfreetype-dev libsdl2-dev libx11-dev libasound2-dev
  libopenmpt-dev libvorbis-dev libsamplerate0-dev
  libtomlplusplus-dev libfontconfig-dev libxxhash-dev nettle-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xdotool openbox x11-utils chromium
  clang-14 libclang-rt-14-dev valgrind python3
  help2man desktop-file-utils dpkg-dev file man-db groff-base
)
# Debian's emscripten, and what builds the libraries for the browser from
# Debian's source packages; dpkg-dev unpacks them for apt-get source.
web=(emscripten cmake ninja-build make pkg-config dpkg-dev gzip ccache)
if [ "${1:-}" = web ]; then
  packages=("${web[@]}")
else
  packages=("${native[@]}")
  # npm brings axe-core, the accessibility audit of the published site's test
  # (tests/publish/CMakeLists.txt); any node install's own npm serves as well.
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
if [ "${TAVRO_EXTRA_PACKAGES:-}" != "" ]; then
  read -r -a extra <<<"$TAVRO_EXTRA_PACKAGES"
  packages+=("${extra[@]}")
fi
missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
