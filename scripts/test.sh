#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under each preset given (default: default, asan
# and tsan, in that order). Stops at the first preset that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan)
jobs=$(nproc 2>/dev/null || echo 2)
for preset in "${presets[@]}"; do
  echo "== $preset"
  ./scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
