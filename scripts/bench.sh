#!/usr/bin/env bash
# Builds the release and runs every benchmark: the Google Benchmark programs
# (text path, picture probe, folder walk, window pump) and the end-to-end run
# of quillmere-cli against copying the same files. Each compares against a
# baseline measured in the same run; the ratios are what to read.
#
#   scripts/bench.sh [runs]     (runs: repetitions of the end-to-end timing, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release

for program in build/release/bench/*_bench build/release/bench/window/window_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" --benchmark_counters_tabular=true
done

echo "== quillmere-cli end to end"
QUILL_CLI=$PWD/build/release/src/cli/quillmere-cli QUILL_HEAD_PAGES=$PWD/build/release/bench/head_pages \
  scripts/bench-run.sh "${1:-5}"
