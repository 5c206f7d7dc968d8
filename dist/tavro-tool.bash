# bash completion for tavro-tool. The commands and each command's options are
# read from the --help of the tool being completed, so they never lag behind it.

# The command names the overview of tool $1 lists, one a line.
_tavro_tool_commands() {
  "$1" --help 2>/dev/null | sed -n '/^commands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p'
}

_tavro_tool() {
  local tool=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} words
  if [ "$COMP_CWORD" -eq 1 ]; then
    words="$(_tavro_tool_commands "$tool") --help --version"
  elif [[ $cur == -* ]]; then
    words="$("$tool" "${COMP_WORDS[1]}" --help 2>/dev/null | grep -oE '(^|[[ ])--?[A-Za-z][A-Za-z0-9-]*' | tr -d '[ ' | LC_ALL=C sort -u) --help"
  else
    # Arguments are files and folders, which complete -o default offers.
    COMPREPLY=()
    return
  fi
  mapfile -t COMPREPLY < <(compgen -W "$words" -- "$cur")
}
complete -o default -F _tavro_tool tavro-tool
