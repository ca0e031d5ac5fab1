#!/usr/bin/env bash
# Sets up, builds the default preset and runs the main job on the bundled example (examples/beat):
# the host opens the project with a generated beat, loads the plug-ins and runs the example script;
# everything it writes goes to out/example/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh default
bin=build/default
out=out/example
mkdir -p "$out/sounds"
"$bin/tools/beats/beats" "$out/sounds/beat.wav" --seconds 12 --bpm 120 --channels 2
# The same beat as AAC in an .mp4, as the sound of a video usually comes.
ffmpeg -nostdin -loglevel error -y -i "$out/sounds/beat.wav" -c:a aac -b:a 256k "$out/sounds/beat.mp4"
cp examples/beat/project.json "$out/project.json"
"$bin/app/tactline-host" --project "$out/project.json" examples/beat/example.script
"$bin/app/winlite-demo" "$out/winlite-demo.png"
echo "run-example: results in $out/"
