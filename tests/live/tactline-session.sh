#!/usr/bin/env bash
# The plug-in's dialog driven by real X input (see tactline-session.script for what is checked).
#   tactline-session.sh HOST X-CLOSE PLUGINS PROJECT-DIR SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 PROJECT_DIR=$4 SCRIPT=$5 WORK=$6
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
rm -f tactline-*.png screen-*.png tactline-saved.json
cp "$PROJECT_DIR/beat-project.json" "$PROJECT_DIR/beat.wav" .
start_host --plugins "$PLUGINS" --project beat-project.json --live "$SCRIPT"
window_named "Tactline Host - beat-project.json" >/dev/null   # at 760,32
click 1150 51                           # "Velmora Tactline"
dialog=$(window_named Tactline)        # the dialog at 32,32
click 166 58                           # the composition popup
wait_popup_at 96 69
click 120 80                           # "Beat Comp"
click 166 80                           # the layer popup
wait_popup_at 96 91
click 120 102                          # "beat.wav - (Beat)"
sleep 0.3
screen screen-1-source
click 85 186                           # "Tactline"
wait_width "$dialog" 718               # the work layout
sleep 0.3
screen screen-2-work
click 1180 308                          # the host window's file field
xdotool type tactline-saved.json
click 1150 103                          # "Save As..."
finish_host 0
for f in tactline-1-source.png tactline-2-work.png screen-1-source.png screen-2-work.png; do
  [ -s "$f" ] || fail "no snapshot $f"
done
grep -q "\"format\": *\"tactline-project\"" tactline-saved.json || fail "the saved file is no project"
