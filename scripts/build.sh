#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh), then configures and builds one preset (default: default).
# The windows preset first cross-builds the Windows libraries once (scripts/windows-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
./scripts/setup.sh
if [ "$preset" = windows ]; then
  ./scripts/windows-deps.sh
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
