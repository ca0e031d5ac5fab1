#!/usr/bin/env bash
# The sample dialog driven by real X input (see sample-session.script for what is checked).
#   sample-session.sh HOST X-CLOSE PLUGINS SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 SCRIPT=$4 WORK=$5
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
rm -f sample-*.png
start_host --plugins "$PLUGINS" --live "$SCRIPT"
sample=$(window_named Sample)          # the dialog sits at 32,32
click 237 120                          # "Apply"
click 300 300 3                        # a right click on the pad opens its menu at the release
wait_popup_at 300 300
click 320 327                          # its second entry, "Mark Centre"
click 250 72                           # the popup list "Medium" opens below its item
wait_popup_at 202 82
click 220 127                          # its third entry, "High"
click 116 112                          # into the spin edit's text
xdotool type 64
xdotool key Return
sleep 0.2
click 212 48                           # "Enable Reset"
"$X_CLOSE" "$sample"                   # the window manager's close button
finish_host 0
for f in sample-1-applied.png sample-2-chosen.png sample-3-typed.png; do
  [ -s "$f" ] || fail "no snapshot $f"
done
