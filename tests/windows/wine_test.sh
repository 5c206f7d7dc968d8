#!/usr/bin/env bash
# The Windows zip under Wine against the Linux build, byte for byte: unpacked
# into a folder whose name holds non-ASCII letters, tavro.exe --replay over the
# sample issue (the main page, a followed link, the end of a PageDown, Ctrl+S,
# F1, F8) gives the records, shots, saved picture and tavro.set of the Linux
# reader; tavro-tool.exe build of the sample's sources (its fonts given as
# files) in a folder named "Журнал Café" makes the Linux tool's archives,
# check tells the same report and publish writes the same site.
#   wine_test.sh ZIP LINUX_BIN ISSUE_SOURCE WORK
# Wine's prefix and Xvfb come from the caller (the CTest test wine_programs).
set -euo pipefail
zip=$1 linux_bin=$2 source=$3 work=$4
for piece in "$zip" "$linux_bin/tavro" "$linux_bin/tavro-tool" "$source/issue.toml"; do
  [ -e "$piece" ] || { echo "wine_test.sh: missing $piece" >&2; exit 1; }
done
command -v wine >/dev/null || { echo "wine_test.sh: no wine" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
unpacked="$work/Журнал Café"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
programs=$(echo "$unpacked"/tavro-*-windows-x86_64)
failed=0
same() { # WHAT LINUX WINDOWS
  if ! cmp -s "$2" "$3"; then echo "differs from Linux: $1 ($2, $3)"; failed=1; fi
}

script='wait 2
shot start
click left 60 127
wait 3
shot link
key PageDown
wait 25
shot paged
key Ctrl
key S
keyup Ctrl
wait 2
click right 320 300
wait 2
key F1
wait 2
shot help
key Escape
wait 2
key F8
wait 3
shot full
key F8
wait 2
key Escape
'
for side in linux windows; do
  folder="$work/$side/Café Heft 1"
  [ $side = windows ] && folder="$unpacked/Café Heft 1"
  mkdir -p "$folder/shots"
  cp "$programs/issue/library.dat" "$programs/issue/articles.dat" "$folder/"
  printf '%s' "$script" >"$folder/script.txt"
  if [ $side = linux ]; then
    (cd "$folder" && "$linux_bin/tavro" --replay script.txt --frames frames.jsonl --shots shots .)
  else
    (cd "$folder" && wine "$programs/tavro.exe" --replay script.txt --frames frames.jsonl --shots shots .)
  fi
done
linux="$work/linux/Café Heft 1" windows="$unpacked/Café Heft 1"
for file in frames.jsonl tavro.set shots/start.png shots/link.png shots/paged.png shots/help.png shots/full.png; do
  [ -s "$linux/$file" ] || { echo "the Linux replay wrote no $file"; failed=1; continue; }
  same "$file" "$linux/$file" "$windows/$file"
done
saved=$(cd "$linux" && ls ./*.jpg 2>/dev/null | head -1)
if [ -z "$saved" ]; then echo "Ctrl+S saved no picture"; failed=1; else same "$saved" "$linux/$saved" "$windows/$saved"; fi

# The sample's sources with its fonts beside them, named relative to the folder,
# in a folder named with letters outside ASCII and outside Windows' Western code
# page, with a page named so too (packed by its name; no link reaches it, as
# links are Latin-1). The tools get the folder's absolute path, Windows' own
# form on Windows; publish makes its site's absolute path from the current folder.
for side in linux windows; do
  folder="$work/$side-source/Журнал Café"
  mkdir -p "$folder/fonts"
  cp -r "$source/." "$folder/"
  rm -rf "$folder/build"
  printf '<font>Arial<>A page named with letters outside ASCII.\n' >"$folder/pages/naïve.tvr"
  for font in $(grep -o '"/usr/share/fonts/[^"]*"' "$source/issue.toml" | tr -d '"' | sort -u); do
    cp "$font" "$folder/fonts/"
    sed -i "s#\"$font\"#\"fonts/$(basename "$font")\"#" "$folder/issue.toml"
  done
  if [ $side = linux ]; then
    tool=("$linux_bin/tavro-tool") given=$folder
  else
    tool=(wine "$programs/tavro-tool.exe") given=$(winepath -w "$folder")
  fi
  (cd "$folder" && "${tool[@]}" build "$given" >"$work/$side-build.txt" 2>&1) ||
    { echo "$side: build failed"; cat "$work/$side-build.txt"; failed=1; }
  (cd "$folder" && "${tool[@]}" check --dir build >"$work/$side-check.txt" 2>&1) || true
  (cd "$folder" && "${tool[@]}" publish --dir build --out "Seite Ünï" >"$work/$side-publish.txt" 2>&1) ||
    { echo "$side: publish failed"; cat "$work/$side-publish.txt"; failed=1; }
done
linux_source="$work/linux-source/Журнал Café" windows_source="$work/windows-source/Журнал Café"
for archive in library.dat articles.dat; do
  same "build/$archive" "$linux_source/build/$archive" "$windows_source/build/$archive"
done
grep -q 'naïve.tvr' "$work/linux-check.txt" || { echo "check told nothing of naïve.tvr"; failed=1; }
# The console's line ends are Windows' own.
tr -d '\r' <"$work/windows-check.txt" >"$work/windows-check.lf"
same "check's report" "$work/linux-check.txt" "$work/windows-check.lf"
# The soundtrack's Vorbis packets are made with floating point, whose last bits
# the two systems' maths libraries round apart: its headers and its length in
# samples are the Linux file's, the rest of the site is byte for byte.
if ! diff -r -x soundtrack.ogg "$linux_source/Seite Ünï" "$windows_source/Seite Ünï" >"$work/publish.diff"; then
  echo "differs from Linux: the published site"; head -20 "$work/publish.diff"; failed=1
fi
ogg_facts() { # FILE: the header pages (granule position 0) and the last page's granule position
  python3 -c '
import struct, sys
data = open(sys.argv[1], "rb").read()
pages, at = [], 0
while at < len(data):
    assert data[at:at + 4] == b"OggS", "not an Ogg page at %d" % at
    segments = data[at + 26]
    size = 27 + segments + sum(data[at + 27:at + 27 + segments])
    pages.append(data[at:at + size])
    at += size
headers = b"".join(page for page in pages if struct.unpack("<q", page[6:14])[0] == 0)
print(headers.hex(), struct.unpack("<q", pages[-1][6:14])[0])
' "$1"
}
for side in linux windows; do
  [ -s "$work/$side-source/Журнал Café/Seite Ünï/soundtrack.ogg" ] || { echo "$side: publish wrote no soundtrack"; failed=1; }
done
if [ "$(ogg_facts "$linux_source/Seite Ünï/soundtrack.ogg")" != "$(ogg_facts "$windows_source/Seite Ünï/soundtrack.ogg")" ]; then
  echo "differs from Linux: the soundtrack's headers or length"; failed=1
fi
[ $failed -eq 0 ] && echo "wine_test.sh: the Windows programs match the Linux ones"
exit $failed
