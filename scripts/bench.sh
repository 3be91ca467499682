#!/usr/bin/env bash
# Builds the release and runs every benchmark: the Google Benchmark programs
# (text path, picture probe, folder walk, window pump) and the end-to-end run
# of quillmere-cli against baselines timed in the same run. Each compares
# against a baseline measured in the same run; the ratios are what to read,
# and a summary at the end prints each beside its goal.
#
#   scripts/bench.sh [runs]     (runs: repetitions of the end-to-end timing, default 5)
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset release >/dev/null
cmake --build --preset release

results=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-bench-results-XXXXXX")
trap 'rm -rf "$results"' EXIT

for program in build/release/bench/*_bench build/release/bench/window/window_bench; do
  [ -x "$program" ] || continue
  name=$(basename "$program")
  echo "== $name"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" --benchmark_counters_tabular=true \
    --benchmark_out="$results/$name.json" --benchmark_out_format=json
done

echo "== quillmere-cli end to end"
QUILL_CLI=$PWD/build/release/src/cli/quillmere-cli QUILL_HEAD_PAGES=$PWD/build/release/bench/head_pages \
  QUILL_REPLACE_ALWAYS=$PWD/build/release/bench/replace_always scripts/bench-run.sh "${1:-5}" | tee "$results/end-to-end.txt"

# value JSON ROW FIELD: the value of FIELD in the first run whose name begins
# with ROW. The library writes one field a line, the name first.
value() {
  [ -f "$1" ] || return 0
  awk -v row="$2" -v field="$3" '
    /"name":/ { n = $0; sub(/^[^:]*: *"/, "", n); sub(/",? *$/, "", n); inside = index(n, row) == 1 }
    inside && $0 ~ "\"" field "\":" { v = $0; sub(/^[^:]*: */, "", v); sub(/,? *$/, "", v); print v; exit }' "$1"
}
# line LABEL VALUE GOAL-TEXT MET: one summary line.
line() { printf "  %-48s %10s   %s\n" "$1" "$2" "$3"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2fx", a / b }'; }

echo
echo "== summary: ratios beside their goals"
codec=$results/codec_bench.json
for case in GbkToGb2312 GbkToUtf8 Utf8ToGb2312 Utf8ToUtf8 Big5ToGb2312 Big5ToUtf8; do
  line "text path $case, of read and write back" "$(printf '%.2fx' "$(value "$codec" "BM_TextPath/$case/" x_baseline)")" \
    "(the end-to-end lines below carry the goals)"
  line "text path $case, peak above its start" "$(printf '%.1f MiB' "$(value "$codec" "BM_TextPath/$case/" peak_mib)")" \
    "(the end-to-end peaks below carry the goal)"
done
line "detection, of the text path on the 100 MB GBK text" \
  "$(awk -v v="$(value "$codec" "BM_TextPath/GbkToUtf8/" detect_share)" 'BEGIN { printf "%.4f%%", 100 * v }')" \
  "goal: at most 5%"
line "detection, of the text path on many small texts" \
  "$(awk -v v="$(value "$codec" "BM_SmallTexts" detect_share)" 'BEGIN { printf "%.2f%%", 100 * v }')" "goal: at most 5%"
pictures=$results/picture_bench.json
line "picture probe, of open and read 64 KiB" \
  "$(ratio "$(value "$pictures" BM_ReadImageInfo real_time)" "$(value "$pictures" BM_OpenAndRead64K real_time)")" \
  "(the end-to-end picture line below carries the goal)"
walk=$results/walk_bench.json
line "folder walk, of a plain recursive listing" \
  "$(ratio "$(value "$walk" BM_FindFiles real_time)" "$(value "$walk" BM_PlainRecursiveListing real_time)")" \
  "goal: at most 1.5x"
window=$results/window_bench.json
line "window run, of the console host's run" \
  "$(ratio "$(value "$window" WindowRun/iterations:5/repeats:3_mean real_time)" \
    "$(value "$window" ConsoleRun/iterations:5/repeats:3_mean real_time)")" "goal: at most 1.10x"
line "Stop to the run's end, median" "$(printf '%.1f ms' "$(value "$window" StopLatency median_ms)")" "goal: at most 50 ms"
line "Stop to the run's end, 90th percentile" "$(printf '%.1f ms' "$(value "$window" StopLatency p90_ms)")" \
  "goal: at most 50 ms"
line "Stop clicks missed, of 30" "$(printf '%.0f' "$(value "$window" StopLatency missed)")" "goal: 0"
sed -n '/^ratios/,$p' "$results/end-to-end.txt"
