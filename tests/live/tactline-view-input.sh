#!/usr/bin/env bash
# The waveform view and the keyboard under real X input (see tactline-view-input.script for what
# the host checks meanwhile): a left drag in the view released outside it ends there and leaves a
# range, hovering afterwards inverts nothing, and Tab moves the focus from "Max Value" to "Min
# Value" so that what is typed after it goes there. The desktop is written as screen-N-STEP.png.
#   tactline-view-input.sh HOST X-CLOSE PLUGINS PROJECT-DIR SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 PROJECT_DIR=$4 SCRIPT=$5 WORK=$6
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
rm -f view-*.png screen-*.png region-*.png
cp "$PROJECT_DIR/beat-project.json" "$PROJECT_DIR/beat.wav" .
start_host --plugins "$PLUGINS" --project beat-project.json --live "$SCRIPT"
window_named "Tactline Host - beat-project.json" >/dev/null
click 1150 51                           # "Velmora Tactline"
dialog=$(window_named Tactline)        # the dialog at 32,32
choose_beat_layer
wait_file view-1-source.png
click 85 186                           # "Tactline"
wait_width "$dialog" 718
wait_file view-2-work.png

# The view lies at 182,188 (384 x 190). A left drag from its x 200 to the left, out of the view
# and over the level meters, released there.
xdotool mousemove 382 288
sleep 0.1
xdotool mousedown 1
for x in 330 260 200 150 120; do xdotool mousemove "$x" 288; sleep 0.05; done
sleep 0.1
xdotool mouseup 1
wait_file view-3-range.png
sleep 0.5
screen screen-3-range
region_shot region-before.png 182 188 384 190
# Hovering over the view afterwards inverts nothing: the view looks as it did.
for x in 250 300 350 400 450; do xdotool mousemove "$x" 288; sleep 0.05; done
sleep 0.5
region_shot region-after.png 182 188 384 190
cmp -s region-before.png region-after.png || fail "hovering over the view after the drag changed it"

# "Max Value" (dialog 624,227) takes 77; Tab moves on to "Min Value", which takes 5.
click 660 268
xdotool type 77
xdotool key Tab
xdotool type 5
xdotool key Tab
wait_file view-4-tab.png
xdotool key shift+Tab
xdotool type 3
xdotool key Return
wait_file view-5-back.png
screen screen-5-back
"$X_CLOSE" "$dialog"
finish_host 0
