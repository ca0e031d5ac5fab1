#!/usr/bin/env bash
# A session ends on SIGTERM (a logout, a service manager, kill) as it does when the host window is
# closed: at once, with status 0, whether the host window is idle or a plug-in's dialog is open.
#   signal.sh HOST X-CLOSE PLUGINS WORK
HOST=$1 X_CLOSE=$2 PLUGINS=$3 WORK=$4
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
for signal in TERM INT; do
  start_host --plugins "$PLUGINS" --live
  window_named "Tactline Host" >/dev/null
  kill -"$signal" "$HOST_PID"
  finish_host 0 >/dev/null
done
