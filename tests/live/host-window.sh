#!/usr/bin/env bash
# The host window driven by real X input; the exported keyframes, the keyframes copied to the
# desktop clipboard (read back with xclip) and the project saved after a paste from the clipboard
# must equal what the headless commands write.
#   host-window.sh HOST X-CLOSE PLUGINS PROJECT-DIR SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 PROJECT_DIR=$4 SCRIPT=$5 WORK=$6
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
command -v xclip >/dev/null || { echo "skipped: xclip is not installed (scripts/setup.sh installs it)"; exit 77; }
rm -f position.txt saved.json expected-* pasted.txt copied.txt
cp "$PROJECT_DIR/beat-project.json" "$PROJECT_DIR/beat.wav" .
# What is pasted from the clipboard: one position keyframe at frame 15.
printf 'Adobe After Effects 8.0 Keyframe Data\n\n\tUnits Per Second\t30\n\nTransform\tPosition\n\tFrame\tX pixels\tY pixels\tZ pixels\t\n\t15\t320\t90\t0\t\n\n\nEnd of Keyframe Data\n' >pasted.txt
"$HOST" --plugins "$PLUGINS" --project beat-project.json -e 'export-keyframes "Beat Comp" 2 "Position" expected-position.txt' \
  -e 'import-keyframes "Beat Comp" 2 "Position" pasted.txt' -e 'save expected-saved.json' >/dev/null
start_host --plugins "$PLUGINS" --project beat-project.json --live "$SCRIPT"
window_named "Tactline Host - beat-project.json" >/dev/null   # at 760,32
# A press on "Hello Leak" released on "Save" presses neither (the script checks the status line).
xdotool mousemove 1150 77
sleep 0.1
xdotool mousedown 1
xdotool mousemove 1150 103
sleep 0.1
xdotool mouseup 1
click 1150 51                           # the button of the menu command "Hello"
click 820 50                           # the composition "Beat Comp" shows its layers
click 820 82                           # its second layer, "Dot", shows its streams
click 820 114                          # the stream "Position"
click 960 308                          # the file field
xdotool type position.txt
click 1150 155                          # "Export Keyframes..."
click 1150 181                          # "Copy Keyframes"
for _ in $(seq 300); do
  xclip -o -selection clipboard >copied.txt 2>/dev/null || true
  cmp -s copied.txt expected-position.txt && break
  sleep 0.1
done
cmp copied.txt expected-position.txt || fail "the clipboard does not hold the exported keyframes: $(cat copied.txt)"
xclip -i -selection clipboard pasted.txt
click 1150 207                          # "Paste Keyframes..."
xdotool key --repeat 12 BackSpace
xdotool type saved.json
click 1150 129                          # "Save As..."
finish_host 0

cmp position.txt expected-position.txt || fail "the exported keyframes differ from the headless export"
cmp saved.json expected-saved.json || fail "the saved project differs from the headless save"
