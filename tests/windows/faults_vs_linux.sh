#!/usr/bin/env bash
# Bad input and faults, met the same way on both targets: each case of the table runs once with the
# Linux host over winlite and once with tactline-host.exe under Wine, each loading its own build of
# the plug-in, in a folder of its own holding the same files. Both must end with the status the
# table gives, and their standard output (the transcript, or the listing) and their standard error
# (the error text, FILE:LINE:COLUMN and all) must be the same text. The cases: the names --fail
# accepts; host calls of the beat layer's load failing (the message box the plug-in shows, and the
# session going on); a project whose sound file is missing; a project with a JSON syntax error and
# one with a value out of range; and a machine without a display, with a display that does not
# answer, and without a sound device.
#
#   faults_vs_linux.sh SOURCE_DIR LINUX_BUILD WINDOWS_BUILD WINE_SH PREFIX WORK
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

source "$(dirname "$0")/compare_lib.sh"

require_linux_build "$linux/app/tactline-host" "$linux/tools/beats/beats" -- "$linux/plugins/Velmora Tactline.aex"

rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
"$linux/tools/beats/beats" "$work/linux/beat.wav" --seconds 3 --bpm 120 >/dev/null ||
  fail "the beats tool could not write the beat"
for file in beat-project.json missing-sound-project.json broken-place-project.json \
            tactline-missing-sound.script; do
  cp "$source_dir/tests/scripts/$file" "$work/linux/"
done
cp "$source_dir/tests/windows/syntax-error-project.json" "$source_dir/tests/windows/failed-load.script" \
   "$source_dir/tests/windows/no-sound-play.script" "$work/linux/"
cp "$work/linux/"* "$work/windows/"

# The only texts that may differ, each normalised before the comparison:
#  - Wine's winealsa reports on standard error, with lines of its own beginning "ALSA lib", that it
#    finds no sound card; they are Wine's, not the host's, and are dropped.
#  - The message of a missing sound file quotes the full path the host tried: the folder the
#    project is in joined with the name the project gives. The two runs are in two folders, so the
#    folder is replaced by "FOLDER/". On Windows the path has the system's form: Wine shows this
#    machine's files on drive Z:, and the separators are backslashes (doubled in the transcript,
#    which escapes them); in a path beginning with "Z:" they become slashes first.
#  - Why a display that does not answer cannot be opened is SDL's reason on Linux and Wine's on
#    Windows; it is replaced by "REASON".
normalise() {
  local side=$1
  grep -v "^ALSA lib" |
    sed -e ":a" -e "s|\\(Z:[^'\\\\]*\\)\\\\\\\\\\{0,1\\}|\\1/|" -e "ta" \
        -e "s|Z:$work/$side/|FOLDER/|g" -e "s|$work/$side/|FOLDER/|g" \
        -e "s|^\\(tactline-host: cannot open the display (DISPLAY or WAYLAND_DISPLAY): \\).*|\\1REASON|"
}

# in_situation SITUATION: the machine the next case runs on, on each side. "no-display": no X
# display at all (the Linux host's live session, which needs one, against tactline-host.exe, whose
# windows always do); "display-not-answering": DISPLAY names a display no server answers (the same
# two); "no-sound-device": the Linux host's wave-out without a device (--audio none) against Wine's
# ALSA without any device; "" the usual.
linux_env=()
linux_options=()
windows_env=()
in_situation() {
  linux_env=()
  linux_options=()
  windows_env=()
  case $1 in
    no-display)
      linux_env=(-u DISPLAY -u WAYLAND_DISPLAY)
      linux_options=(--live)
      windows_env=(TACTLINE_WINE_DISPLAY=)
      ;;
    display-not-answering)
      linux_env=(-u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:4093)
      linux_options=(--live)
      windows_env=(TACTLINE_WINE_DISPLAY=:4093)
      ;;
    no-sound-device)
      linux_options=(--audio none)
      windows_env=(TACTLINE_WINE_SOUND=none)
      ;;
  esac
}

status=0
count=0
# case NAME STATUS TEXT ARG...: runs the host with ARG... on both targets; both must end with STATUS,
# and the Linux run's output must hold TEXT, so that the case shows what it names.
case_run() {
  local name=$1 expected=$2 text=$3
  shift 3
  count=$((count + 1))
  (cd "$work/linux" && env "${linux_env[@]}" "$linux/app/tactline-host" --plugins "$linux/plugins" \
     "${linux_options[@]}" "$@" >"$name.out" 2>"$name.err")
  local linux_status=$?
  (cd "$work/windows" && env "${windows_env[@]}" "$wine_sh" "$prefix" run 120 \
     "$windows/app/tactline-host.exe" --plugins "$windows/plugins" "$@" >"$name.out" 2>"$name.err")
  local windows_status=$?
  local bad=0
  if [ $linux_status -ne "$expected" ] || [ $windows_status -ne "$expected" ]; then
    echo "DIFFERENT: $name: status $linux_status on Linux, $windows_status on Windows, not $expected" >&2
    bad=1
  fi
  if ! grep -qF -- "$text" "$work/linux/$name.out" "$work/linux/$name.err"; then
    echo "DIFFERENT: $name: the Linux run does not say \"$text\"" >&2
    bad=1
  fi
  for stream in out err; do
    if ! diff -u <(normalise linux <"$work/linux/$name.$stream") \
                 <(normalise windows <"$work/windows/$name.$stream") >&2; then
      echo "DIFFERENT: $name: standard $stream (Linux, then Windows)" >&2
      bad=1
    fi
  done
  if [ $bad -eq 0 ]; then
    echo "same: $name (status $expected, $(cat "$work/linux/$name.out" "$work/linux/$name.err" | wc -l) lines)"
  else
    status=1
  fi
}

case_run failure-names 0 "AEGP_LockSoundDataSamples" --list-failure-names
# The rendering of the layer's sound fails, and the locking of its samples with the host's code
# for memory that runs out.
case_run render-fails 0 'box "Velmora Media" "Error: Sound capture stopped.' --project beat-project.json \
  --fail AEGP_RenderNewItemSoundData@1 failed-load.script
case_run lock-fails 0 'box "Velmora Media" "Internal Error: AEGP_LockSoundDataSamples"' \
  --project beat-project.json --fail AEGP_LockSoundDataSamples@1=4 failed-load.script
case_run missing-sound 0 "is missing its sound file" --project missing-sound-project.json \
  tactline-missing-sound.script
case_run syntax-error 2 "syntax-error-project.json:" --project syntax-error-project.json
case_run out-of-range 2 "broken-place-project.json:6:36: /items/0/duration" \
  --project broken-place-project.json
# The machine lacks what the host needs or what the plug-in would like: the host stops at once with
# the same words, or the plug-in says it has no sound and the session goes on without it.
in_situation no-display
case_run no-display 2 "no display to open windows on: DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) is not set" \
  --project beat-project.json failed-load.script
in_situation display-not-answering
case_run display-not-answering 2 "cannot open the display (DISPLAY or WAYLAND_DISPLAY): " \
  --project beat-project.json failed-load.script
in_situation no-sound-device
case_run no-sound-device 0 'info "Error -- Unable to aquire mono wave mapper"' \
  --project beat-project.json no-sound-play.script
in_situation ""
[ $status -eq 0 ] && echo "all $count cases the same on both targets"
exit $status
