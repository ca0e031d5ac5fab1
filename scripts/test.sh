#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite under each preset given (default: default, asan,
# tsan, fuzz and windows, in that order; fuzz runs each libFuzzer harness for a few seconds on its
# seed corpus; windows cross-builds the plug-in for 32-bit Windows and runs its tests under Wine).
# Stops at the first preset that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan fuzz windows)
jobs=$(nproc 2>/dev/null || echo 2)
# Most tests spend their time waiting (the progress window's pauses, sound played at its own speed,
# a display starting), not computing, so three run per core; at most 24 at once, for memory.
test_jobs=$((jobs * 3))
[ "$test_jobs" -le 24 ] || test_jobs=24
for preset in "${presets[@]}"; do
  echo "== $preset"
  ./scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$test_jobs"
done
