#!/usr/bin/env bash
# Builds the fuzz preset and runs libFuzzer harnesses for longer than the test command does.
#
#   scripts/fuzz.sh [SECONDS] [NAME]...
#
# SECONDS per harness (default 600); NAMEs from tests/fuzz (project, keyframe_export, sound_render,
# sound_span, script, plugin_script, resources, bmp; default: all). Each grows its working corpus in build/fuzz/tests/fuzz/
# corpus/NAME from the seeds in tests/fuzz/corpus/NAME; what it finds goes to
# build/fuzz/tests/fuzz/artifacts/NAME/. The harnesses run one after another.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(project keyframe_export sound_render sound_span script plugin_script resources bmp)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
out=$PWD/build/fuzz/tests/fuzz  # absolute: a harness may change its working folder while it runs
for name in "${names[@]}"; do
  echo "== $name, $seconds s"
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
  "$out/${name}_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -artifact_prefix="$out/artifacts/$name/" "$out/corpus/$name" "$PWD/tests/fuzz/corpus/$name"
done
