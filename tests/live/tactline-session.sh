#!/usr/bin/env bash
# A whole session with the plug-in, driven by real X input (see tactline-session.script for what the
# host checks meanwhile): the command opened from the host window, the beat layer chosen and loaded,
# a band area painted in the spectrum display, two streams picked in the stream tree, keyframes
# created and the project saved. Each step waits until the script has seen its outcome (the picture
# it writes) or the screen shows it, so no input reaches a host that is still busy; the desktop is
# written as screen-N-STEP.png after each step.
#   tactline-session.sh HOST X-CLOSE PLUGINS PROJECT-DIR SCRIPT CMAKE CHECK-SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 PROJECT_DIR=$4 SCRIPT=$5 CMAKE=$6 CHECK=$7 WORK=$8
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
rm -f tactline-*.png screen-*.png region-*.png tactline-saved.json
cp "$PROJECT_DIR/beat-project.json" "$PROJECT_DIR/beat.wav" .
start_host --plugins "$PLUGINS" --project beat-project.json --live "$SCRIPT"
window_named "Tactline Host - beat-project.json" >/dev/null   # at 760,32
click 1150 51                           # "Velmora Tactline"
dialog=$(window_named Tactline)        # the dialog at 32,32
choose_beat_layer
wait_file tactline-1-source.png
screen screen-1-source

click 85 186                           # "Tactline"
wait_width "$dialog" 718               # the work layout
wait_file tactline-2-work.png
screen screen-2-work

# Channel 1's positive area over the low bands 1 to 10 at every level: a drag in the spectrum
# display (182,36 to 566,186), which the waveform view below (182,188) answers with the channel's
# curve once the host has painted and recomputed it.
region_shot region-waveform.png 182 188 384 190
xdotool mousemove 185 36
sleep 0.1
xdotool mousedown 1
for y in 60 90 120 150 185; do xdotool mousemove 200 "$y"; sleep 0.05; done
xdotool mousemove 214 185
sleep 0.1
xdotool mouseup 1
wait_change region-waveform.png 182 188 384 190
screen screen-3-painted

click 663 141                          # "Select Stream"
window_named "Velmora Tactline -- Stream Selection" >/dev/null   # at 56,56
wait_file tactline-4-tree.png          # the tree is built
# Rows of 15 pixels from y 61, one level indented by 20 pixels, the expanders at x 58 + 20 * depth.
click 64 83                            # expand "Dot - (Dot)" (row 1)
click 84 113                           # expand its "Effects" (row 3)
click 104 128                          # expand "Bass", its slider (row 4)
click 150 143                          # pick "Slider ()" (row 5)
click 84 98                            # expand "Properties" (row 2)
click 104 128                          # expand "Position (pixels) - X & Y" (row 4)
xdotool keydown ctrl
click 150 143                          # control adds "X Only" (row 5)
xdotool keyup ctrl
wait_file tactline-5-streams.png
screen screen-4-streams
click 181 225                          # "OK"
wait_file tactline-6-picked.png

# The host window lists the Dot layer's streams with their keyframe counts; "Create Keyframes"
# changes them, which shows once the keyframes are written.
region_shot region-list.png 768 42 292 246
click 810 50                           # "Beat Comp" in the host window's list
wait_change region-list.png 768 42 292 246
region_shot region-list.png 768 42 292 246
click 810 82                           # its layer "2  Dot"
wait_change region-list.png 768 42 292 246
screen screen-5-picked
region_shot region-list.png 768 42 292 246
click 662 376                          # "Create Keyframes"
wait_change region-list.png 768 42 292 246
wait_file tactline-6-keyframes.png     # the status line says what was written
screen screen-6-keyframes

click 1180 308                         # the host window's file field
xdotool type tactline-saved.json
click 1150 103                         # "Save As..."
wait_file tactline-7-saved.png
screen screen-7-saved
"$X_CLOSE" "$dialog"                   # closing the dialog's window hides it; the script then quits
finish_host 0
for f in tactline-1-source.png tactline-2-work.png; do
  [ -s "$f" ] || fail "no snapshot $f"
done
# One keyframe per frame of the clip but the last two (87) on both streams of "Dot", after its own
# keyframe at 0 s, which lies before the beat layer starts: the slider and the position's x peak at
# the kick that the painted bands hear, the position's y stays.
dot="items.2.layers.1"
"$CMAKE" -DJSON=tactline-saved.json \
  "-DLENGTHS=$dot.streams.0.keyframes=88|$dot.effects.0.params.0.keyframes=88" \
  "-DFIELDS=$dot.effects.0.params.0.keyframes.16.1=100|$dot.streams.0.keyframes.16.1.0=100|$dot.streams.0.keyframes.16.1.1=180|$dot.effects.0.params.0.keyframes.1.0.0=22050" \
  -P "$CHECK" || fail "the saved project does not hold the keyframes"
