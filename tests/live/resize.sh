#!/usr/bin/env bash
# Window-manager resizes of a resizable dialog stay within the toolkit's limits, and the desktop
# window takes the size the dialog kept (see resize.script for the notifications).
#   resize.sh HOST X-CLOSE PLUGINS SCRIPT WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 SCRIPT=$4 WORK=$5
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
start_host --plugins "$PLUGINS" --live "$SCRIPT"
dialog=$(window_named Resizable)
xdotool windowsize "$dialog" 900 900
wait_width "$dialog" 400
[ "$WH" = 300 ] || fail "the dialog is $WH pixels high, not its maximum 300"
xdotool windowsize "$dialog" 10 10
wait_width "$dialog" 160
[ "$WH" = 120 ] || fail "the dialog is $WH pixels high, not its minimum 120"
xdotool windowsize "$dialog" 250 180
wait_width "$dialog" 250
finish_host 0 >/dev/null
