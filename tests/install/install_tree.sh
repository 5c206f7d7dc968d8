#!/usr/bin/env bash
# install_tree.sh BUILD FILE_LIST VERSION: installs BUILD into a scratch prefix
# and checks it as a desktop, man and bash would use it.
set -euo pipefail
build=$1 list=$2 version=$3
source "$(dirname "$0")/need.sh"
need cmake desktop-file-validate man groff file bash
export LC_ALL=C
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# Exactly the listed files, nothing more.
diff -u "$list" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) || fail "installed files differ from $list"

[ "$("$prefix/bin/tavro-tool" --version)" = "tavro-tool $version" ] || fail "tavro-tool --version"
[ "$("$prefix/bin/tavro" --version | head -n 1)" = "tavro $version" ] || fail "tavro --version"

# tavro --replay finds its helper where it is installed, and runs the sample issue without a screen.
mkdir "$scratch/issue"
cp "$build/issue/library.dat" "$build/issue/articles.dat" "$scratch/issue/"
printf 'wait 2\n' >"$scratch/script.txt"
(cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tavro" --replay script.txt --frames frames.jsonl issue) ||
  fail "tavro --replay from the install tree"
[ "$(wc -l <"$scratch/frames.jsonl")" = 2 ] || fail "tavro --replay: $(cat "$scratch/frames.jsonl")"

entry=$prefix/share/applications/tavro.desktop
# Its hints count too ("will be fatal in the future"): a valid entry makes no output.
report=$(desktop-file-validate "$entry" 2>&1) && [ -z "$report" ] || fail "desktop-file-validate: $report"
# The entry starts the installed reader and names the installed icon.
grep -qx 'Exec=tavro %f' "$entry" || fail "Exec of $entry"
grep -qx 'Icon=tavro' "$entry" || fail "Icon of $entry"
for icon in "$prefix"/share/icons/hicolor/*/apps/tavro.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }, 8-bit/color RGBA" || fail "$icon: $(file -b "$icon")"
done

# The pages render without a groff warning and hold what --help says.
for page in tavro tavro-tool; do
  man_file=$prefix/share/man/man1/$page.1
  [ -s "$man_file" ] || fail "$man_file is empty"
  warnings=$(groff -man -Tutf8 -ww -z "$man_file" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $man_file: $warnings"
  text=$(MANWIDTH=100 man -l -P cat "$man_file" 2>/dev/null)
  grep -q "^NAME" <<<"$text" && grep -q "^       $page - " <<<"$text" || fail "$man_file has no NAME line"
  grep -q -- "--version" <<<"$text" || fail "$man_file does not mention --version"
done
tool_page=$(MANWIDTH=100 man -l -P cat "$prefix/share/man/man1/tavro-tool.1" 2>/dev/null)
for command in $("$prefix/bin/tavro-tool" --help | awk '/^commands:$/ { listing = 1; next } listing && NF == 0 { exit } listing { print $1 }'); do
  grep -q "usage: tavro-tool $command" <<<"$tool_page" || fail "tavro-tool.1 lacks the --help of $command"
done

# Completion, as bash calls it: words typed|the word being completed|what it offers.
cases='tavro-tool pa|1|pack
tavro-tool --v|1|--version
tavro-tool check --d|2|--dir
tavro-tool fontstrip --s|2|--solid --stride
tavro-tool render -|2|--dir --json -o --help
tavro-tool pack out.dat |2|'
while IFS='|' read -r typed word want; do
  got=$(PATH="$prefix/bin:/usr/bin:/bin" bash --norc --noprofile -c '
    source "$1"; complete -p tavro-tool | grep -q -- "-o default" || echo "not -o default"
    read -ra COMP_WORDS <<<"$2"; [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$3; _tavro_tool; echo "${COMPREPLY[*]}"' \
    _ "$prefix/share/bash-completion/completions/tavro-tool" "$typed" "$word")
  [ "$got" = "$want" ] || fail "completing '$typed' gave '$got', not '$want'"
done <<<"$cases"
echo "install tree ok"
