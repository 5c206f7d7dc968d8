# need TOOL...: ends the test when a tool it runs is missing; a check that
# cannot run is a failure, never a pass.
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps.sh installs it)"; exit 1; }
  done
}
fail() { echo "FAIL: $*"; exit 1; }
