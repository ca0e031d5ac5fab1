#!/usr/bin/env bash
# Sets up, builds the default preset and runs the main job on the bundled example: for now the
# winlite demo, which draws a window and writes it to out/example.png.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh default
mkdir -p out
./build/default/app/winlite-demo out/example.png
