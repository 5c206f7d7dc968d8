#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample issue need,
# and only those that are missing (apt-get update runs only then).
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libjpeg62-turbo-dev libfreetype-dev libsdl2-dev libx11-dev
  libopenmpt-dev libvorbis-dev
  libtomlplusplus-dev libfontconfig-dev libxxhash-dev nettle-dev
  fonts-dejavu-core fonts-liberation2
  xvfb xdotool openbox x11-utils chromium
  clang-14 libclang-rt-14-dev valgrind python3
  help2man desktop-file-utils dpkg-dev file man-db groff-base
)
# npm brings axe-core, the accessibility audit of the published site's test
# (tests/publish/CMakeLists.txt); any node install's own npm serves as well.
command -v npm >/dev/null 2>&1 || packages+=(npm)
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
