#!/usr/bin/env bash
# The real reader on a virtual X server with real X input: PageDown, a click on
# a link, Ctrl+S on the page it opens, a right click back, Esc. The reader must
# end with status 0 having written the 12-byte settings file, and the picture of
# the linked page shows that the click was followed. Each step waits for what
# the one before it ends in to be on screen (or in a file), never for a time.
#
# usage: xvfb_session.sh TAVRO MAKE_TEST_ISSUE X_PIXEL
set -euo pipefail
tavro=$(realpath "$1")
make_issue=$(realpath "$2")
x_pixel=$(realpath "$3")

# The test issue's fills (tests/reader/test_issue.h): the main page's, page1.tvr's.
main_fill=0000c8
page1_fill=008c00

for tool in Xvfb xdotool xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing $tool (scripts/deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
reader_pid=""
cleanup() {
  [ -n "$reader_pid" ] && kill "$reader_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$make_issue" "$work"

# wait_for WHAT COMMAND...: runs COMMAND until it succeeds; WHAT is what failed
# when it has not after 30 seconds, far longer than anything takes here.
wait_for() {
  local what=$1
  shift
  for _ in $(seq 300); do
    "$@" && return 0
    sleep 0.1
  done
  echo "$what"
  [ -e "$work/reader.out" ] && cat "$work/reader.out"
  exit 1
}

# The server picks a display number nobody uses and tells it on fd 3, so
# sessions running side by side never share a display.
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
number=$(tr -dc 0-9 <"$work/display")
[ -n "$number" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$number"
for _ in $(seq 300); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

(cd "$work" && exec "$tavro") >"$work/reader.out" 2>&1 &
reader_pid=$!

window=""
find_window() {
  window=$(xdotool search --onlyvisible --name '^brindlemoor$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ]
}
wait_for "the reader's window did not appear" find_window
eval "$(xdotool getwindowgeometry --shell "$window")"  # X and Y, the window's place on the screen
# shows X Y COLOUR: the window's pixel (X, Y) is COLOUR.
shows() { [ "$("$x_pixel" $((X + $1)) $((Y + $2)) 2>/dev/null)" = "$3" ]; }
# The underline of the link under the pointer at (300, 72) once PageDown has
# brought the link on page row 500 to window row 60 (near row 83).
underlined() {
  local row
  for row in 80 81 82 83 84; do
    shows 300 "$row" "$main_fill" || return 0
  done
  return 1
}
saved() { [ -s "$work/page1.tvr.jpg" ]; }

# Without a window manager the keyboard follows the pointer: keep it inside.
xdotool mousemove --window "$window" 620 300
xdotool windowfocus "$window" 2>/dev/null || true
wait_for "the main page was not shown" shows 620 300 "$main_fill"

# PageDown scrolls 440 rows: the link on page row 500 comes to window row 60.
xdotool key Next
xdotool mousemove --window "$window" 300 72
wait_for "PageDown brought no link under the pointer" underlined
xdotool click 1
wait_for "the click did not open page1.tvr" shows 620 300 "$page1_fill"
xdotool key ctrl+s
wait_for "Ctrl+S saved no picture of page1.tvr" saved
xdotool click 3
wait_for "the right click did not go back to the main page" shows 620 300 "$main_fill"
xdotool key Escape

status=0
for _ in $(seq 300); do
  kill -0 "$reader_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$reader_pid" 2>/dev/null; then
  echo "the reader did not end after Esc"
  exit 1
fi
wait "$reader_pid" || status=$?
reader_pid=""

failed=0
[ "$status" -eq 0 ] || { echo "exit status $status"; failed=1; }
size=$(stat -c %s "$work/tavro.set" 2>/dev/null || echo missing)
[ "$size" = 12 ] || { echo "tavro.set: $size bytes"; failed=1; }
[ -s "$work/page1.tvr.jpg" ] || { echo "the link was not followed: no page1.tvr.jpg"; failed=1; }
[ ! -e "$work/main.tvr.jpg" ] || { echo "Ctrl+S saved the main page: the link was not followed"; failed=1; }
if [ "$failed" -ne 0 ]; then
  cat "$work/reader.out"
  exit 1
fi
echo "ok"
