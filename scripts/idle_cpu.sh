#!/usr/bin/env bash
# The real reader's CPU use while its page stands still: starts Xvfb on a free
# display, runs BUILD/bin/tavro on the sample issue of BUILD/issue, lets
# start-up settle, then reads user + system time (utime + stime) from
# /proc/PID/stat before and after SECONDS seconds of wall time and prints the
# share of one core: first with the pointer off the window ("idle", the
# figure with the target), then with it resting on the main page below a
# link's top, where every frame draws and presents ("hover"). Both processes
# are stopped at the end.
#
#   scripts/idle_cpu.sh [BUILD [SECONDS]]     (defaults: build 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
seconds=${2:-10}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reader="$build/bin/tavro"
issue="$build/issue"
for needed in "$reader" "$issue/library.dat" "$issue/articles.dat"; do
  [ -e "$needed" ] || { echo "idle_cpu: $needed is missing: build the reader and the sample issue first" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "idle_cpu: Xvfb is missing (scripts/deps.sh installs it)" >&2; exit 1; }

source "$root/scripts/lib/xvfb.sh"

# The reader writes its settings where it runs: a folder of its own.
work=$(mktemp -d /tmp/tavro-idle-XXXXXX)
ln -s "$issue/library.dat" "$issue/articles.dat" "$work/"
xvfb_pid=""
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null && wait "$reader_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb idle_cpu

(cd "$work" && exec "$reader") >/dev/null 2>&1 &
reader_pid=$!
sleep 2
[ -r "/proc/$reader_pid/stat" ] || { echo "idle_cpu: the reader ended early" >&2; exit 1; }

# Fields 14 and 15 after the command name in parentheses: utime and stime in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$reader_pid/stat" | awk '{print $12 + $13}'; }
ticks_per_second=$(getconf CLK_TCK)
# measure LABEL NOTE: the share of one core over the next SECONDS seconds.
measure() {
  sleep 1
  local start_ticks start_time end_ticks end_time
  start_ticks=$(cpu_ticks)
  start_time=$(date +%s.%N)
  sleep "$seconds"
  end_ticks=$(cpu_ticks)
  end_time=$(date +%s.%N)
  awk -v t0="$start_ticks" -v t1="$end_ticks" -v w0="$start_time" -v w1="$end_time" -v hz="$ticks_per_second" \
    -v label="$1" -v note="$2" \
    'BEGIN { printf "%s: %.2f%% of one core over %.1f s (%s)\n", label, 100 * (t1 - t0) / hz / (w1 - w0), w1 - w0, note }'
}

xdotool mousemove 1023 767 >/dev/null 2>&1 || true
measure idle "pointer off the window"
window=$(xdotool search --name brindlemoor 2>/dev/null | tail -1 || true)
if [ -n "$window" ] && xdotool mousemove --window "$window" 68 300 >/dev/null 2>&1; then
  measure hover "pointer resting on the main page below a link"
fi
