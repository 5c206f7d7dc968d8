#!/usr/bin/env bash
# How long the real reader lives on once told to end: starts Xvfb and openbox
# on a free display, runs BUILD/bin/tavro on the sample issue of BUILD/issue
# RUNS times for each way of ending it, and prints the median and the longest
# time from the input (sent with the XTest extension, so no other program's
# start is counted) to the reader's exit: Esc on the main page, and the window
# manager closing the window (openbox's Alt+F4). The music plays through SDL's
# dummy audio driver unless SDL_AUDIODRIVER says otherwise, so that its device
# is opened and closed as with a sound card.
#
#   scripts/end_time.sh [BUILD [RUNS]]     (defaults: build 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
runs=${2:-10}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reader="$build/bin/tavro"
issue="$build/issue"
for needed in "$reader" "$issue/library.dat" "$issue/articles.dat"; do
  [ -e "$needed" ] || { echo "end_time: $needed is missing: build the reader and the sample issue first" >&2; exit 1; }
done
for tool in Xvfb openbox xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "end_time: $tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

source "$root/scripts/lib/xvfb.sh"

work=$(mktemp -d /tmp/tavro-end-XXXXXX)
ln -s "$issue/library.dat" "$issue/articles.dat" "$work/"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

start_xvfb end_time
openbox >/dev/null 2>&1 &
wm_pid=$!
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

python3 - "$reader" "$work" "$runs" <<'PY'
import ctypes, ctypes.util, os, statistics, subprocess, sys, time

reader, work, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
xtst = ctypes.cdll.LoadLibrary(ctypes.util.find_library("Xtst"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("end_time: cannot open the display")
ESCAPE, ALT, F4 = 0xFF1B, 0xFFE9, 0xFFC1

def key(sym, down):
    xtst.XTestFakeKeyEvent(display, x11.XKeysymToKeycode(display, sym), 1 if down else 0, 0)

def shown():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "brindlemoor"],
                           capture_output=True, text=True).stdout.split()
    return found[-1] if found else None

def one_run(way):
    process = subprocess.Popen([reader], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    window = None
    while window is None and time.monotonic() < deadline:
        time.sleep(0.05)
        window = shown()
    if window is None:
        process.kill()
        sys.exit("end_time: the reader's window did not show")
    subprocess.run(["xdotool", "windowactivate", "--sync", window], stderr=subprocess.DEVNULL)
    time.sleep(0.5)  # the music under way, the page at rest
    if way == "esc":
        key(ESCAPE, True)
        x11.XSync(display, 0)
        start = time.monotonic()
        key(ESCAPE, False)
    else:
        key(ALT, True)
        key(F4, True)
        x11.XSync(display, 0)
        start = time.monotonic()
        key(F4, False)
        key(ALT, False)
    x11.XFlush(display)
    os.waitpid(process.pid, 0)
    return (time.monotonic() - start) * 1000

for way, text in (("esc", "Esc on the main page"), ("close", "window manager's close")):
    times = [one_run(way) for _ in range(runs)]
    print(f"{way}: median {statistics.median(times):.1f} ms, longest {max(times):.1f} ms over {runs} runs ({text})")
PY
