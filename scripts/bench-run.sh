#!/usr/bin/env bash
# End-to-end timing of quillmere-cli against baselines timed in the same run.
#
#   scripts/bench-run.sh [runs]
#
# Makes a tree of 1,000 texts (1 KB to 1 MB, sizes spread evenly on a log
# scale, half GBK and half UTF-8) and 1,000 pictures (GIF, PNG, JPEG, BMP) in
# 50 folders, the same pictures alone in a tree of their own, a 100 MB GBK
# text with its UTF-8 copy (after a mark), a 100 MB Big5 text, and a 1 GB GBK text. Each is
# converted in both encodings and compared with what it is measured against:
#   the tree, new pages     with `cp -r` of the tree          goal: at most 2.5x
#   the tree, replacing     the same, over the pages of an
#                           earlier run (--yes)               goal: at most 4x
#   a second run (--yes) over the converted tree, nothing changed
#                           with `cp -r` of the tree          goal: at most 2.5x
#                           with the same run replacing every
#                           page, as runs did before (replace_always)
#                                                             goal: at most 0.2x
#   a second run (--yes) after every text changed (a line more)
#                           with `rsync -a -I` rewriting the tree's files
#                           (each beside and renamed over, as a replaced
#                           page is)                          goal: at most 1.1x
#   the pictures            with head_pages (open, read 512 bytes,
#                           close, write a page of the same length) goal: at most 1.2x
#   the 100 MB texts        with iconv to the other encoding  goal: at most 0.5x
#   (with --reader, the GBK text's page in the reading layout: at most 1.0x)
#   (the Big5 text read as detection finds it, against iconv from Big5)
#                           and with `cp` of the file         goal: at most 3x
#   peak memory of the 100 MB and the 1 GB text, above the
#   peak for an empty folder                                  goal: at most 32 MiB
# Prints each ratio beside its goal, wall clock and processor time (user and
# system), and every peak. Needs hyperfine, iconv, rsync and GNU time
# (/usr/bin/time). QUILL_CLI names the program to time, QUILL_HEAD_PAGES and
# QUILL_REPLACE_ALWAYS the baselines; by default the release build makes them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}

for tool in hyperfine iconv rsync /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench-run: $tool is missing" >&2; exit 1; }
done

if [ -z "${QUILL_CLI:-}" ] || [ -z "${QUILL_HEAD_PAGES:-}" ] || [ -z "${QUILL_REPLACE_ALWAYS:-}" ]; then
  (cd "$here" && cmake --preset release >/dev/null &&
    cmake --build --preset release --target quillmere-cli head_pages replace_always >/dev/null)
  QUILL_CLI=${QUILL_CLI:-$here/build/release/src/cli/quillmere-cli}
  QUILL_HEAD_PAGES=${QUILL_HEAD_PAGES:-$here/build/release/bench/head_pages}
  QUILL_REPLACE_ALWAYS=${QUILL_REPLACE_ALWAYS:-$here/build/release/bench/replace_always}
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
big5_line=$(printf '中文文本轉換成網頁  quillmere bench line, Big5 text\r' | iconv -f UTF-8 -t BIG5)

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
mkdir -p "$work/big" "$work/big-utf8" "$work/big-big5" "$work/huge" "$work/empty" "$work/pictures"
fill "$gbk_line" $((100 * 1024 * 1024)) "$work/big/big.txt"
fill "$gbk_line" $((1024 * 1024 * 1024)) "$work/huge/big.txt"
fill "$big5_line" $((100 * 1024 * 1024)) "$work/big-big5/big.txt"
{ printf '\xef\xbb\xbf'; iconv -f GBK -t UTF-8 "$work/big/big.txt"; } >"$work/big-utf8/big.txt"
(cd "$tree" && find . -name 'picture*' -exec cp --parents {} "$work/pictures" \;)
echo "tree: $(du -sh "$tree" | cut -f1), big texts: $(du -sh "$work/big/big.txt" | cut -f1)," \
  "$(du -sh "$work/big-utf8/big.txt" | cut -f1)" >&2

clean_pages="find '$tree' '$work/pictures' '$work/big' '$work/big-utf8' '$work/big-big5' '$work/huge' -name '*.html' -delete"
cli() { echo "'$QUILL_CLI' -e $1 ${3:-} '$2' 2>/dev/null"; }
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/tree.csv" \
  -n 'cp -r' --prepare "rm -rf '$work/copy'" "cp -r '$tree' '$work/copy'" \
  -n 'quillmere-cli tree gb2312' --prepare "$clean_pages" "$(cli gb2312 "$tree")" \
  -n 'quillmere-cli tree utf-8' --prepare "$clean_pages" "$(cli utf-8 "$tree")" \
  -n 'quillmere-cli tree gb2312 replacing' --prepare "[ -e '$tree/folder0/text0.html' ] || $(cli gb2312 "$tree")" \
  "'$QUILL_CLI' -e gb2312 --yes '$tree' 2>/dev/null" \
  -n 'quillmere-cli tree utf-8 replacing' --prepare "[ -e '$tree/folder0/text0.html' ] || $(cli utf-8 "$tree")" \
  "'$QUILL_CLI' -e utf-8 --yes '$tree' 2>/dev/null"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/pictures.csv" \
  -n 'head_pages' --prepare "$clean_pages" "'$QUILL_HEAD_PAGES' '$work/pictures'" \
  -n 'quillmere-cli pictures gb2312' --prepare "$clean_pages" "$(cli gb2312 "$work/pictures")" \
  -n 'quillmere-cli pictures utf-8' --prepare "$clean_pages" "$(cli utf-8 "$work/pictures")"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/big.csv" \
  -n 'cp 100 MB GBK' --prepare "rm -f '$work/copy.txt'" "cp '$work/big/big.txt' '$work/copy.txt'" \
  -n 'iconv -f GBK -t UTF-8' --prepare "rm -f '$work/copy.txt'" \
  "iconv -f GBK -t UTF-8 '$work/big/big.txt' >'$work/copy.txt'" \
  -n 'quillmere-cli 100 MB GBK gb2312' --prepare "$clean_pages" "$(cli gb2312 "$work/big")" \
  -n 'quillmere-cli 100 MB GBK utf-8' --prepare "$clean_pages" "$(cli utf-8 "$work/big")" \
  -n 'quillmere-cli 100 MB GBK gb2312 --reader' --prepare "$clean_pages" "$(cli gb2312 "$work/big" --reader)" \
  -n 'quillmere-cli 100 MB GBK utf-8 --reader' --prepare "$clean_pages" "$(cli utf-8 "$work/big" --reader)"
# iconv stops at the mark, which the code page lacks; -c passes over it.
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/big-utf8.csv" \
  -n 'cp 100 MB UTF-8' --prepare "rm -f '$work/copy.txt'" "cp '$work/big-utf8/big.txt' '$work/copy.txt'" \
  -n 'iconv -f UTF-8 -t GBK' --prepare "rm -f '$work/copy.txt'" \
  "iconv -c -f UTF-8 -t GBK '$work/big-utf8/big.txt' >'$work/copy.txt'" \
  -n 'quillmere-cli 100 MB UTF-8 gb2312' --prepare "$clean_pages" "$(cli gb2312 "$work/big-utf8")" \
  -n 'quillmere-cli 100 MB UTF-8 utf-8' --prepare "$clean_pages" "$(cli utf-8 "$work/big-utf8")"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/big-big5.csv" \
  -n 'cp 100 MB Big5' --prepare "rm -f '$work/copy.txt'" "cp '$work/big-big5/big.txt' '$work/copy.txt'" \
  -n 'iconv -f BIG5 -t UTF-8' --prepare "rm -f '$work/copy.txt'" \
  "iconv -f BIG5 -t UTF-8 '$work/big-big5/big.txt' >'$work/copy.txt'" \
  -n 'quillmere-cli 100 MB Big5 gb2312' --prepare "$clean_pages" "$(cli gb2312 "$work/big-big5")" \
  -n 'quillmere-cli 100 MB Big5 utf-8' --prepare "$clean_pages" "$(cli utf-8 "$work/big-big5")"

# Second runs, each over a converted copy of the tree of its own: one whose
# texts stay as they are, and one whose every text gets a line more, its
# former text pages put back before each run. The dirty pages of making them
# are flushed before each timing, so that no run waits for another's data.
same=$work/same
changed=$work/changed
cp -r "$tree" "$same"
"$QUILL_CLI" -e gb2312 "$same" 2>/dev/null
cp -r "$same" "$changed"
(cd "$changed" && find . -name 'text*.html' -print0 | tar --null -cf "$work/text-pages.tar" -T -)
find "$changed" -name '*.txt' -exec sh -c 'for f; do printf "one line more\r\n" >>"$f"; done' sh {} +
cp -r "$changed" "$work/rsync-copy"
hyperfine --runs "$runs" --warmup 1 --export-csv "$work/second.csv" \
  -n 'cp -r' --prepare "rm -rf '$work/copy'; sync" "cp -r '$tree' '$work/copy'" \
  -n 'replace_always nothing changed' --prepare sync "'$QUILL_REPLACE_ALWAYS' -e gb2312 --yes '$same' 2>/dev/null" \
  -n 'quillmere-cli second run nothing changed' --prepare sync "'$QUILL_CLI' -e gb2312 --yes '$same' 2>/dev/null" \
  -n 'rsync -a -I' --prepare sync "rsync -a -I '$changed/' '$work/rsync-copy/'" \
  -n 'quillmere-cli second run every text changed' --prepare "tar -xf '$work/text-pages.tar' -C '$changed'; sync" \
  "'$QUILL_CLI' -e gb2312 --yes '$changed' 2>/dev/null"

# ratios CSV BASELINE GOAL [ROWS]: every quillmere-cli row of CSV whose name
# matches the regular expression ROWS (every one when none is given) against
# the row named BASELINE. Columns: command, mean, stddev, median, user,
# system, ...
ratios() {
  awk -F, -v base="$2" -v goal="$3" -v rows="${4:-.}" '
    NR > 1 { wall[$1] = $2; cpu[$1] = $5 + $6; order[++n] = $1 }
    END {
      for (i = 1; i <= n; i++) {
        c = order[i]
        if (c !~ /^quillmere-cli/ || c !~ rows) continue
        r = wall[c] / wall[base]
        printf "  %-44s %5.2fx %-34s wall, %5.2fx processor   goal %4.1fx %s\n", c, r, "of " base,
               cpu[c] / cpu[base], goal, (r <= goal ? "met" : "NOT MET")
      }
    }' "$1"
}
echo
echo "ratios (wall clock decides; processor time is user and system):"
ratios "$work/tree.csv" 'cp -r' 2.5 '(gb2312|utf-8)$'
ratios "$work/tree.csv" 'cp -r' 4 'replacing$'
ratios "$work/second.csv" 'cp -r' 2.5 'nothing changed$'
ratios "$work/second.csv" 'replace_always nothing changed' 0.2 'nothing changed$'
ratios "$work/second.csv" 'rsync -a -I' 1.1 'every text changed$'
ratios "$work/pictures.csv" 'head_pages' 1.2
ratios "$work/big.csv" 'iconv -f GBK -t UTF-8' 0.5 '(gb2312|utf-8)$'
ratios "$work/big.csv" 'cp 100 MB GBK' 3 '(gb2312|utf-8)$'
ratios "$work/big.csv" 'iconv -f GBK -t UTF-8' 1.0 'reader$'
ratios "$work/big-utf8.csv" 'iconv -f UTF-8 -t GBK' 0.5
ratios "$work/big-utf8.csv" 'cp 100 MB UTF-8' 3
ratios "$work/big-big5.csv" 'iconv -f BIG5 -t UTF-8' 0.5
ratios "$work/big-big5.csv" 'cp 100 MB Big5' 3

echo "peak memory (maximum resident set size):"
# peak_kb COMMAND...: the peak of COMMAND, in KiB, its pages removed first;
# whatever its exit status (an empty folder's run ends with 1).
peak_kb() {
  eval "$clean_pages"
  { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null || true; } | tail -n 1
}
# What the program holds for a run that finds nothing to convert.
empty_kb=$(peak_kb "$QUILL_CLI" "$work/empty")
echo "  $(printf '%-36s %7.1f MiB' "quillmere-cli empty folder" "$(awk -v kb="$empty_kb" 'BEGIN { print kb / 1024 }')")"
# peak LABEL GOAL COMMAND...: the peak, and with a goal, how far above the
# empty folder's it is.
peak() {
  local label=$1 goal=$2
  shift 2
  local kb
  kb=$(peak_kb "$@")
  awk -v kb="$kb" -v empty="$empty_kb" -v label="$label" -v goal="$goal" 'BEGIN {
    above = (kb - empty) / 1024
    if (goal == "") { printf "  %-36s %7.1f MiB\n", label, kb / 1024; exit }
    printf "  %-36s %7.1f MiB  %6.1f MiB above the empty folder   goal %d MiB %s\n", label, kb / 1024, above, goal,
           (above <= goal ? "met" : "NOT MET") }'
}
peak "quillmere-cli tree gb2312" "" "$QUILL_CLI" -e gb2312 "$tree"
peak "quillmere-cli tree utf-8" "" "$QUILL_CLI" -e utf-8 "$tree"
for encoding in gb2312 utf-8; do
  peak "quillmere-cli 100 MB GBK $encoding" 32 "$QUILL_CLI" -e $encoding "$work/big"
  peak "quillmere-cli 100 MB UTF-8 $encoding" 32 "$QUILL_CLI" -e $encoding "$work/big-utf8"
  peak "quillmere-cli 100 MB Big5 $encoding" 32 "$QUILL_CLI" -e $encoding "$work/big-big5"
  peak "quillmere-cli 1 GB GBK $encoding" 32 "$QUILL_CLI" -e $encoding "$work/huge"
  peak "quillmere-cli 100 MB GBK $encoding --reader" 32 "$QUILL_CLI" -e $encoding --reader "$work/big"
  peak "quillmere-cli 1 GB GBK $encoding --reader" 32 "$QUILL_CLI" -e $encoding --reader "$work/huge"
done
peak "cp -r tree" "" cp -r "$tree" "$work/copy2"
