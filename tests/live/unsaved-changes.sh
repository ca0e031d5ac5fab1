#!/usr/bin/env bash
# Unsaved changes in the host window, with real X input: the title marks them, closing the window
# asks Yes (save) / No (discard) / Cancel, Ctrl+S saves. See unsaved-changes.script for the host's
# side of the first session; the second closes with No and the file keeps what was saved.
#   unsaved-changes.sh HOST X-CLOSE PROJECT-DIR SCRIPT WORK
HOST=$1 X_CLOSE=$2 PROJECT_DIR=$3 SCRIPT=$4 WORK=$5
source "$(dirname "$0")/live_lib.sh"

# answer LABEL: clicks the close prompt's button (Yes, No or Cancel, from the left).
answer() {
  local box index
  box=$(window_named "Tactline Host")
  window_geometry "$box"
  case $1 in Yes) index=2 ;; No) index=1 ;; Cancel) index=0 ;; esac
  click $((WX + WW - 12 - 37 - index * 83)) $((WY + WH - 12 - 11))
}

start_display
cd "$WORK"
cp "$PROJECT_DIR/beat-project.json" unsaved.json
cp "$PROJECT_DIR/beat.wav" .
start_host --project unsaved.json --live "$SCRIPT"
host=$(window_named '\*Tactline Host - unsaved.json')   # the edit shows in the title
"$X_CLOSE" "$host"
answer Cancel
window_named '\*Tactline Host - unsaved.json' >/dev/null
click 1000 200                          # the host window takes the keys
xdotool key ctrl+s
window_named 'Tactline Host - unsaved.json' >/dev/null   # saved: no mark
click 1150 103                          # "Save As..." with no file: the script goes on
host=$(window_named '\*Tactline Host - unsaved.json')    # the script's second edit
"$X_CLOSE" "$host"
answer Yes                              # saves, then the session ends
finish_host 0 >/dev/null
grep -q '"name": "Snare"' unsaved.json || fail "Yes did not save the second edit"

# Discarding: the edit is not saved and the session ends.
start_host --project unsaved.json --live -e 'rename-layer "Beat Comp" 1 "Hat"'
host=$(window_named '\*Tactline Host - unsaved.json')
"$X_CLOSE" "$host"
answer No
finish_host 0 >/dev/null
grep -q '"name": "Snare"' unsaved.json || fail "No changed the saved project"
grep -q '"name": "Hat"' unsaved.json && fail "No saved the edit"
exit 0
