#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under each preset given (default: default, asan,
# tsan and fuzz, in that order; fuzz runs each libFuzzer harness for a few seconds on its seed
# corpus). Stops at the first preset that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan fuzz)
jobs=$(nproc 2>/dev/null || echo 2)
for preset in "${presets[@]}"; do
  echo "== $preset"
  ./scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
