#!/usr/bin/env bash
# A project that does not load: the host window shows the error, Save As writes nothing, and the
# session ends with status 2.
#   bad-project.sh HOST X-CLOSE WORK
HOST=$1 X_CLOSE=$2 WORK=$3
source "$(dirname "$0")/live_lib.sh"

start_display
cd "$WORK"
rm -f out.json
start_host --project missing.json --live \
  -e 'expect-status "The project did not load, so nothing will be saved: "' -e 'expect-status "missing.json"' \
  -e 'wait-until 10000 expect-transcript "never written"'
host=$(window_named "Tactline Host - missing.json")
click 960 308
xdotool type out.json
click 1150 77                           # "Save As..." (the second button: no plug-ins are loaded)
"$X_CLOSE" "$host"                     # closing the host window ends the session
finish_host 2 >/dev/null
grep -q "the host window was closed" "$WORK/host.log" || fail "the session did not end with the window"
[ ! -e out.json ] || fail "a project that did not load was saved"
