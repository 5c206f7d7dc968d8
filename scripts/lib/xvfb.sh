# Sourced by the measuring scripts: a private X server on a free display.
#   start_xvfb NAME   sets xvfb_pid and DISPLAY, or ends the script with
#                     "NAME: ..." when no display is free or the server does not start.
# The caller's cleanup kills $xvfb_pid.
start_xvfb() {
  local name=$1 number="" n
  for n in $(seq 91 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      number=$n
      break
    fi
  done
  [ -n "$number" ] || { echo "$name: no free X display" >&2; exit 1; }
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "$name: Xvfb did not start" >&2
  exit 1
}
