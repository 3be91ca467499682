#!/usr/bin/env bash
# End-to-end timing of quillmere-cli against copying the same files.
#
#   scripts/bench-run.sh [runs]
#
# Makes a tree of 1,000 texts (1 KB to 1 MB, sizes spread evenly on a log
# scale, half GBK and half UTF-8) and 1,000 pictures (GIF, PNG, JPEG, BMP) in
# 50 folders, then times a run in each encoding against `cp -r` of the tree,
# and one 100 MB text alone against copying that file. Prints each ratio and
# the peak memory of every run. The tree is also converted in UTF-8 over the
# pages of an earlier run (--yes), which is where replacing a page costs most.
# Needs hyperfine and GNU time (/usr/bin/time).
# QUILL_CLI names the program to time; by default the release build is made.
# QUILL_CLI_BEFORE names another build (of an earlier commit, say) to time on
# the same tree in the same session; its ratio to QUILL_CLI is printed too.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}

for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-run: $tool is missing" >&2; exit 1; }
done

if [ -z "${QUILL_CLI:-}" ]; then
  (cd "$here" && cmake --preset release >/dev/null && cmake --build --preset release --target quillmere-cli >/dev/null)
  QUILL_CLI=$here/build/release/src/cli/quillmere-cli
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree

# Whole lines of `line` (which ends in CR, so lines end in CR LF), about
# `size` bytes, into `file`, after the optional mark `bom`.
fill() {
  local line=$1 size=$2 file=$3 bom=${4:-}
  local length
  length=$(LC_ALL=C; echo ${#line})
  { printf "$bom"; { yes "$line" || true; } | head -n $((size / (length + 1) + 1)); } >"$file"
}

gbk_line=$'\xd6\xd0\xce\xc4\xce\xc4\xb1\xbe  quillmere bench line, GBK text\r'
utf8_line=$'中文文本  quillmere bench line, UTF-8 text\r'

# Picture headers of 320 x 240 (printf formats: they hold NUL bytes), each
# padded with zeros to a picture-like size.
gif='GIF89a\x40\x01\xf0\x00\xf7\x00\x00'
png='\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x01\x40\x00\x00\x00\xf0\x08\x06\x00\x00\x00\x00\x00\x00\x00'
jpeg='\xff\xd8\xff\xc0\x00\x11\x08\x00\xf0\x01\x40\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xff\xd9'
bmp='BM\x36\x10\x0e\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x40\x01\x00\x00\xf0\x00\x00\x00\x01\x00\x18\x00'
kinds=(gif png jpg bmp)
headers=("$gif" "$png" "$jpeg" "$bmp")

echo "making the tree in $work ..." >&2
mkdir -p "$tree"
mapfile -t sizes < <(awk 'BEGIN { srand(42); for (i = 0; i < 1000; i++) printf "%d\n", 1024 * exp(rand() * log(1024)) }')
mapfile -t picture_sizes < <(awk 'BEGIN { srand(7); for (i = 0; i < 1000; i++) printf "%d\n", 8192 + rand() * 57344 }')
for i in $(seq 0 999); do
  folder=$tree/folder$((i % 50))
  mkdir -p "$folder"
  if [ $((i % 2)) -eq 0 ]; then
    fill "$gbk_line" "${sizes[$i]}" "$folder/text$i.txt"
  else
    fill "$utf8_line" "${sizes[$i]}" "$folder/text$i.txt" '\xef\xbb\xbf'
  fi
  k=$((i % 4))
  { printf "${headers[$k]}"; head -c "${picture_sizes[$i]}" /dev/zero; } >"$folder/picture$i.${kinds[$k]}"
done
mkdir -p "$work/big"
fill "$gbk_line" $((100 * 1024 * 1024)) "$work/big/big.txt"
echo "tree: $(du -sh "$tree" | cut -f1), big text: $(du -sh "$work/big/big.txt" | cut -f1)" >&2

clean_pages="find '$tree' '$work/big' -name '*.html' -delete"
programs=("$QUILL_CLI")
labels=("quillmere-cli")
if [ -n "${QUILL_CLI_BEFORE:-}" ]; then
  programs=("$QUILL_CLI_BEFORE" "$QUILL_CLI")
  labels=("before" "quillmere-cli")
fi
tree_runs=(-n 'cp -r' --prepare "rm -rf '$work/copy'" "cp -r '$tree' '$work/copy'")
for k in "${!programs[@]}"; do
  p=${programs[$k]} l=${labels[$k]}
  tree_runs+=(-n "$l gb2312" --prepare "$clean_pages" "'$p' -e gb2312 '$tree' 2>/dev/null"
              -n "$l utf-8" --prepare "$clean_pages" "'$p' -e utf-8 '$tree' 2>/dev/null"
              -n "$l utf-8 replacing" --prepare "[ -e '$tree/folder0/text0.html' ] || '$p' -e utf-8 '$tree' 2>/dev/null"
              "'$p' -e utf-8 --yes '$tree' 2>/dev/null")
done
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/tree.csv" "${tree_runs[@]}"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/big.csv" \
  -n 'cp 100 MB' --prepare "rm -f '$work/copy.txt'" "cp '$work/big/big.txt' '$work/copy.txt'" \
  -n 'quillmere-cli 100 MB gb2312' --prepare "$clean_pages" "'$QUILL_CLI' -e gb2312 '$work/big' 2>/dev/null" \
  -n 'quillmere-cli 100 MB utf-8' --prepare "$clean_pages" "'$QUILL_CLI' -e utf-8 '$work/big' 2>/dev/null"

echo
echo "ratios to the copy, wall clock and processor time (goal for the tree: at most 3):"
for csv in "$work/tree.csv" "$work/big.csv"; do
  # Columns: command, mean, stddev, median, user, system, ...; the first row
  # after the header is the copy.
  awk -F, 'NR == 2 { wall = $2; cpu = $5 + $6 }
           NR > 2 { printf "  %s: %.2fx wall, %.2fx processor\n", $1, $2 / wall, ($5 + $6) / cpu }' "$csv"
done

if [ -n "${QUILL_CLI_BEFORE:-}" ]; then
  echo
  echo "quillmere-cli against before, wall clock and processor time:"
  # The before rows come right after the copy, the same runs of quillmere-cli follow.
  awk -F, 'NR > 1 && $1 ~ /^"?before / { name = $1; sub(/^"?before /, "", name); wall[name] = $2; cpu[name] = $5 + $6 }
           NR > 1 && $1 ~ /^"?quillmere-cli / { name = $1; sub(/^"?quillmere-cli /, "", name);
             printf "  %s: %.3fx wall, %.3fx processor\n", name, $2 / wall[name], ($5 + $6) / cpu[name] }' "$work/tree.csv"
fi

echo
echo "peak memory (maximum resident set size):"
peak() {
  local label=$1
  shift
  eval "$clean_pages"
  local kb
  kb=$(/usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -n 1)
  echo "  $label: $((kb / 1024)) MB"
}
peak "quillmere-cli tree gb2312" "$QUILL_CLI" -e gb2312 "$tree"
peak "quillmere-cli tree utf-8" "$QUILL_CLI" -e utf-8 "$tree"
peak "quillmere-cli 100 MB gb2312" "$QUILL_CLI" -e gb2312 "$work/big"
peak "quillmere-cli 100 MB utf-8" "$QUILL_CLI" -e utf-8 "$work/big"
peak "cp -r tree" cp -r "$tree" "$work/copy2"
