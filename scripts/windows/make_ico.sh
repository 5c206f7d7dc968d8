#!/usr/bin/env bash
# Packs PNG pictures into a Windows icon file, each picture as it is (Windows
# reads PNG inside an icon since Vista).
#   make_ico.sh OUT.ico SIZE:PICTURE.png...
set -euo pipefail
out=$1
shift
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
{
  le16 0; le16 1; le16 $#
  offset=$((6 + 16 * $#))
  for item in "$@"; do
    size=${item%%:*} picture=${item#*:}
    bytes=$(stat -c %s "$picture")
    printf "\\x$(printf %02x $((size & 255)))\\x$(printf %02x $((size & 255)))\\x00\\x00"
    le16 1; le16 32; le32 "$bytes"; le32 "$offset"
    offset=$((offset + bytes))
  done
  for item in "$@"; do cat "${item#*:}"; done
} >"$out"
