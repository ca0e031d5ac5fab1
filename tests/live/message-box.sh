#!/usr/bin/env bash
# A message box that a plug-in shows while it loads waits for the person, who answers it with a click
# on its button; the transcript line is written then.
#   message-box.sh HOST X-CLOSE PLUGINS WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 WORK=$4
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
start_host --plugins "$PLUGINS" --fail AEGP_RegisterDeathHook --live \
  -e 'expect-transcript "box \"Velmora Media\" \"Internal Error: AEGP_RegisterDeathHook\" ok -> ok"' -e quit
box=$(window_named "Velmora Media")
sleep 0.5
grep -q 'box "Velmora Media"' "$WORK/host.log" && fail "the box was answered before the person did"
window_geometry "$box"
click $((WX + WW - 50)) $((WY + WH - 23))   # its OK button
finish_host 0 >/dev/null
