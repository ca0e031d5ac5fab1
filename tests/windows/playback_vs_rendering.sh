#!/usr/bin/env bash
# Playback through the system's wave-out: tactline-host.exe under Wine runs the scripts of the
# Linux SDL playback tests (the beat played mixed on the mono device, and a channel on "Left" on
# the stereo device), with Wine's winmm playing into ALSA's file plug-in, one file per channel
# count. The bytes each device played must be the rendering the script wrote, with silence only
# around it (the Linux build's check_played_sound compares them).
#
#   playback_vs_rendering.sh SOURCE_DIR LINUX_BUILD WINDOWS_BUILD WINE_SH PREFIX WORK
set -uo pipefail
source_dir=$1
linux=$2
windows=$3
wine_sh=$4
prefix=$5
work=$6

source "$(dirname "$0")/compare_lib.sh"

check=$linux/tests/scripts/check_played_sound
require_linux_build "$check" "$linux/tools/beats/beats"
rm -rf "$work"
mkdir -p "$work"
cp "$source_dir/tests/scripts/beat-project.json" "$work/"
"$linux/tools/beats/beats" "$work/beat.wav" --seconds 3 --bpm 120 >/dev/null ||
  fail "the beats tool could not write the beat"

status=0
# Script, rendering it writes, channels of the device that plays it.
for run in "tactline-sdl-playback.script sdl-playback-mixed.wav 1" \
           "tactline-sdl-playback-left.script sdl-playback-stereo.wav 2"; do
  read -r script rendering channels <<<"$run"
  name=${script%.script}
  # ALSA's file plug-in replaces %c by the channel count of the device it plays for.
  (cd "$work" &&
     TACTLINE_WAVE_FILE="$work/$name-%c.raw" "$wine_sh" "$prefix" run 120 \
       "$windows/app/tactline-host.exe" --plugins "$windows/plugins" --project beat-project.json \
       "$source_dir/tests/scripts/$script" >"$name.transcript" 2>"$name.errors") ||
    { grep -v "^ALSA lib" "$work/$name.errors" >&2
      fail "tactline-host.exe did not pass $script under Wine"; }
  (cd "$work" && "$check" "$name-$channels.raw" "$rendering" 0 132300) || status=1
done
exit $status
