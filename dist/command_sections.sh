#!/usr/bin/env bash
# command_sections.sh TOOL COMPLETION OUT.h2m: the help2man include for
# tavro-tool's manual page, made from the tool's --help texts: the synopsis and
# description from its overview (help2man looks for "Usage:", the tool prints
# "usage:"), and a COMMANDS section holding every command's own --help as
# printed. The command names come from the completion's reading of the
# overview, so the page and the completion list the same commands.
set -euo pipefail
tool=$1
source "$2"
out=$3

# Text as roff: backslashes and minus signs escaped, a leading . or ' kept as text.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\\&&/"; }

overview=$("$tool" --help)
commands=$(_tavro_tool_commands "$tool")
[ -n "$commands" ] || { echo "command_sections.sh: $tool --help lists no commands" >&2; exit 1; }
usage=$(sed -n '1s/^usage: //p' <<<"$overview")
[ -n "$usage" ] || { echo "command_sections.sh: $tool --help does not start with 'usage: '" >&2; exit 1; }
{
  echo "[SYNOPSIS]"
  roff <<<"$usage" | sed 's/^\([^ ]*\) /.B \1\n/'
  echo "[=DESCRIPTION]"
  tail -n +2 <<<"$overview" | roff | sed -e 's/^$/.PP/' -e 's/^commands:$/.SS Commands/' \
    -e 's/^  \([a-z][a-z0-9\\-]*\)  *\(.*\)$/.TP\n.B \1\n\2/'
  echo "[COMMANDS]"
  for command in $commands; do
    echo ".SS $command"
    echo ".nf"
    "$tool" "$command" --help | roff
    echo ".fi"
  done
  echo "[SEE ALSO]"
  echo ".BR tavro (1)"
} >"$out.part"
mv "$out.part" "$out"
