#!/usr/bin/env bash
# The README's main job (examples/beat/example.script) run twice on the same generated beat: by the
# Linux host over winlite and by tactline-host.exe under Wine, each loading its own build of the
# plug-in. What the plug-in computed and wrote must be the same bit for bit: the "Spectrum Data"
# and "Output Data" blocks, the saved project with its keyframes, and the exported keyframe text;
# the dialog as the toolkit describes it (its place and size, and every item's); and the
# transcripts must be the same lines. The snapshots, drawn by winlite and by the system's GDI, must
# have the same sizes and nearly the same pixels (PICTURE_CHECK, a Windows program, compares them).
#
#   example_vs_linux.sh SOURCE_DIR LINUX_BUILD WINDOWS_BUILD WINE_SH PREFIX WORK PICTURE_CHECK
#
# LINUX_BUILD is the default preset's build (its host, its plug-in and its beats tool), which
# scripts/test.sh builds before the windows preset.
set -uo pipefail
source_dir=$1
linux=$2
windows=$3
wine_sh=$4
prefix=$5
work=$6
picture_check=$7

source "$(dirname "$0")/compare_lib.sh"

require_linux_build "$linux/app/tactline-host" "$linux/tools/beats/beats" -- "$linux/plugins/Velmora Tactline.aex"
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (scripts/setup.sh installs it)"

rm -rf "$work"
mkdir -p "$work/sounds"
"$linux/tools/beats/beats" "$work/sounds/beat.wav" --seconds 12 --bpm 120 --channels 2 >/dev/null ||
  fail "the beats tool could not write the beat"
ffmpeg -nostdin -loglevel error -y -i "$work/sounds/beat.wav" -c:a aac -b:a 256k "$work/sounds/beat.mp4" ||
  fail "ffmpeg could not encode the beat as AAC"
for side in linux windows; do
  mkdir -p "$work/$side/out/example"
  cp -r "$work/sounds" "$source_dir/examples/beat/project.json" "$work/$side/out/example/"
done

# The script names its files relative to the folder it runs in.
(cd "$work/linux" &&
   "$linux/app/tactline-host" --plugins "$linux/plugins" --project out/example/project.json \
     "$source_dir/examples/beat/example.script" >transcript.txt 2>errors.txt) ||
  { cat "$work/linux/errors.txt" >&2; fail "the Linux host did not pass the example script"; }
(cd "$work/windows" &&
   "$wine_sh" "$prefix" run 240 "$windows/app/tactline-host.exe" --plugins "$windows/plugins" \
     --project out/example/project.json "$source_dir/examples/beat/example.script" \
     >transcript.txt 2>errors.txt) ||
  { grep -v "^ALSA lib" "$work/windows/errors.txt" >&2
    fail "tactline-host.exe did not pass the example script under Wine"; }

status=0
for file in spectrum-data.bin output-data.bin saved-project.json drive-keyframes.txt \
            position-keyframes.txt source-panel.json; do
  if cmp -s "$work/linux/out/example/$file" "$work/windows/out/example/$file"; then
    echo "same: $file ($(stat -c %s "$work/linux/out/example/$file") bytes)"
  else
    echo "DIFFERENT: $file" >&2
    cmp "$work/linux/out/example/$file" "$work/windows/out/example/$file" >&2
    status=1
  fi
done
if ! diff -u "$work/linux/transcript.txt" "$work/windows/transcript.txt" >&2; then
  echo "DIFFERENT: the transcripts" >&2
  status=1
else
  echo "same: the transcript ($(wc -l <"$work/linux/transcript.txt") lines)"
fi
"$wine_sh" "$prefix" run 60 "$picture_check" "$work/linux/out/example" "$work/windows/out/example" \
  source-panel.png work-panel.png waveform-view.png painted-panel.png curve-editors.png \
  stream-selection.png || status=1
exit $status
