# Shared steps of the live tests: a private Xvfb display, the host started on it, bounded waits for
# its windows and real X input through xdotool. Sourced by each test with
#   HOST, X_CLOSE, WORK set; the test then calls start_display, start_host ARGS..., its steps, and
#   finish_host (which checks the host's exit status).
set -euo pipefail

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null || ! command -v xwininfo >/dev/null; then
  echo "skipped: Xvfb, xdotool or xwininfo is not installed (scripts/setup.sh installs them)"
  exit 77
fi

XVFB_PID=""
HOST_PID=""
# Whether the process PID that this test started still runs: alive, not yet a zombie, and a child
# of this test's shell. `kill -0` alone is not enough: the shell reaps an ended child at once, and on
# a busy machine its process id can belong to another test's process a moment later. Works in the
# subshells of $(...) too, where $$ is still the test's shell.
running() {
  [ -n "$1" ] || return 1
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The fields after the command's closing parenthesis: the state, then the parent's id.
  local fields
  read -r -a fields <<<"${stat##*) }"
  [ "${fields[0]}" != Z ] && [ "${fields[1]}" = "$$" ]
}
cleanup() {
  if running "$HOST_PID"; then kill "$HOST_PID" 2>/dev/null || true; fi
  if running "$XVFB_PID"; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -f "$WORK/host.log" ] && { echo "--- the host's output:" >&2; cat "$WORK/host.log" >&2; }
  exit 1
}

# Xvfb chooses a free display itself and writes its number to the given descriptor. The display
# is used once a client can reach it; a server that cannot be reached within 10 seconds is
# replaced by a new one on another display, up to three times.
start_display() {
  mkdir -p "$WORK"
  local attempt
  for attempt in 1 2 3; do
    rm -f "$WORK/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$WORK/display" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 300); do
      [ -s "$WORK/display" ] && break
      sleep 0.1
    done
    [ -s "$WORK/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n1 "$WORK/display")"
    unset WAYLAND_DISPLAY
    for _ in $(seq 100); do
      xwininfo -root >/dev/null 2>&1 && return
      sleep 0.1
    done
    echo "Xvfb on $DISPLAY cannot be reached (attempt $attempt); starting another" >&2
    if running "$XVFB_PID"; then kill "$XVFB_PID" 2>/dev/null || true; fi
    wait "$XVFB_PID" 2>/dev/null || true
  done
  fail "no Xvfb display could be reached"
}

# start_host ARGS...: starts the host on the display and waits up to 30 seconds until it has a
# window there or has ended. On two busy processors under the thread sanitizer a host has (rarely)
# failed to open a display that a client had reached a moment before; such a start is tried once
# more on a new display, and any other early end is left to the test's next step to report.
start_host() {
  local attempt
  for attempt in 1 2; do
    "$HOST" "$@" >"$WORK/host.log" 2>&1 &
    HOST_PID=$!
    for _ in $(seq 300); do
      xdotool search --pid "$HOST_PID" >/dev/null 2>&1 && return
      running "$HOST_PID" || break
      sleep 0.1
    done
    running "$HOST_PID" && return
    [ "$attempt" = 1 ] && grep -q "^tactline-host: cannot open the display" "$WORK/host.log" || return 0
    echo "the host could not open $DISPLAY ($(cat "$WORK/host.log")); trying a new display" >&2
    wait "$HOST_PID" 2>/dev/null || true
    if running "$XVFB_PID"; then kill "$XVFB_PID" 2>/dev/null || true; fi
    wait "$XVFB_PID" 2>/dev/null || true
    start_display
  done
}

# The id of the shown window titled exactly NAME, waiting up to 30 seconds.
window_named() {
  for _ in $(seq 300); do
    local id
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [ -n "$id" ]; then echo "$id"; return; fi
    running "$HOST_PID" || fail "the host ended before the window \"$1\" appeared"
    sleep 0.1
  done
  fail "no window \"$1\" within 30 seconds"
}

# Waits up to 30 seconds for a window without a title (a menu or a popup list) at X,Y.
wait_popup_at() {
  for _ in $(seq 300); do
    if xwininfo -root -children 2>/dev/null | grep "has no name" | grep -q "+$1+$2 "; then return; fi
    sleep 0.1
  done
  fail "no menu at $1,$2 within 30 seconds"
}

# click X Y [BUTTON]: a press and release at the screen point.
click() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  xdotool click "${3:-1}"
  sleep 0.2
}

# choose_beat_layer: in the Tactline dialog at 32,32, "Beat Comp" from the composition popup and
# "beat.wav - (Beat)" from the layer popup, each list awaited where it opens.
choose_beat_layer() {
  click 166 58                         # the composition popup
  wait_popup_at 96 69
  click 120 80                         # "Beat Comp"
  click 166 80                         # the layer popup
  wait_popup_at 96 91
  click 120 102                        # "beat.wav - (Beat)"
}

# finish_host STATUS: waits up to 30 seconds for the host to end and checks its exit status.
finish_host() {
  local status=0
  for _ in $(seq 300); do
    running "$HOST_PID" || break
    sleep 0.1
  done
  if running "$HOST_PID"; then fail "the host did not end within 30 seconds"; fi
  wait "$HOST_PID" || status=$?
  HOST_PID=""
  [ "$status" = "$1" ] || fail "the host exited with $status, not $1"
  cat "$WORK/host.log"
}

# window_geometry ID: sets WX, WY, WW and WH to the window's position and size.
window_geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=/WX=/p; s/^Y=/WY=/p; s/^WIDTH=/WW=/p; s/^HEIGHT=/WH=/p')"
}

# wait_width ID WIDTH: waits up to 20 seconds for the window to become WIDTH pixels wide.
wait_width() {
  for _ in $(seq 200); do
    window_geometry "$1"
    [ "$WW" = "$2" ] && return
    running "$HOST_PID" || fail "the host ended while waiting for a window $2 pixels wide"
    sleep 0.1
  done
  fail "the window did not become $2 pixels wide within 20 seconds"
}

# screen NAME: writes the desktop's part that the windows use (1248 x 448) as NAME.png in the work
# folder, the picture of a step, once two pictures a tenth of a second apart agree (up to 5 seconds:
# the desktop windows follow what the host painted a moment later).
screen() {
  "$X_SHOT" "$WORK/$1.png" 1248 448 || fail "cannot take the screen picture $1.png"
  for _ in $(seq 50); do
    sleep 0.1
    "$X_SHOT" "$WORK/screen-now.png" 1248 448 || fail "cannot take the screen picture $1.png"
    cmp -s "$WORK/$1.png" "$WORK/screen-now.png" && return
    mv "$WORK/screen-now.png" "$WORK/$1.png"
  done
}

# wait_file FILE: waits up to 30 seconds for the script to write FILE in the work folder (the
# script writes it once it has seen the state that the input so far leads to, so the host has
# handled that input).
wait_file() {
  for _ in $(seq 300); do
    [ -s "$WORK/$1" ] && return
    running "$HOST_PID" || fail "the host ended before it wrote $1"
    sleep 0.1
  done
  fail "the host did not write $1 within 30 seconds"
}

# region_shot FILE X Y WIDTH HEIGHT: writes that part of the screen as FILE in the work folder.
region_shot() {
  "$X_SHOT" "$WORK/$1" "$4" "$5" "$2" "$3" || fail "cannot read the screen at $2,$3"
}

# wait_change BEFORE X Y WIDTH HEIGHT: waits up to 30 seconds for that part of the screen to differ
# from the picture BEFORE (taken with region_shot), which the host shows only once it has handled
# the input that changes it.
wait_change() {
  for _ in $(seq 300); do
    region_shot region-now.png "$2" "$3" "$4" "$5"
    cmp -s "$WORK/$1" "$WORK/region-now.png" || return 0
    running "$HOST_PID" || fail "the host ended while waiting for the screen at $2,$3 to change"
    sleep 0.1
  done
  fail "the screen at $2,$3 did not change within 30 seconds"
}
