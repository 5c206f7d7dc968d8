#!/usr/bin/env bash
# deb_package.sh BUILD FILE_LIST VERSION: builds the Debian package with cpack
# and checks its contents, its Depends, that apt would install it on this
# system, and that its programs run from a scratch root with the system's libraries.
set -euo pipefail
build=$1 list=$2 version=$3
source "$(dirname "$0")/need.sh"
need cpack dpkg-deb dpkg-shlibdeps file apt-get
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null
deb=$scratch/out/tavro_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "cpack made no $deb: $(ls "$scratch/out")"

[ "$(dpkg-deb -f "$deb" Package)" = tavro ] || fail "Package"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libsdl2-2.0-0 libjpeg62-turbo libpng16-16 libfreetype6; do
  grep -qE "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done

[ "$(dpkg-deb -f "$deb" Recommends)" = "fonts-liberation2, fonts-dejavu-core" ] ||
  fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

diff -u <(sed 's|^|./usr/|' "$list") <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort) ||
  fail "the package's files differ from $list under /usr"

# The dependencies resolve on this system (a simulated install changes nothing).
apt-get install --simulate --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 || fail "apt-get: $(cat "$scratch/apt.log")"

dpkg -x "$deb" "$scratch/root"
[ "$("$scratch/root/usr/bin/tavro" --version | head -n 1)" = "tavro $version" ] || fail "tavro --version from the package"
[ "$("$scratch/root/usr/bin/tavro-tool" --version)" = "tavro-tool $version" ] || fail "tavro-tool --version from the package"
echo "package ok: $depends"
