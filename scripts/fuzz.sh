#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and UB sanitizers) and runs each
# for S seconds (default 60), one target after the other:
#
#   scripts/fuzz.sh [S] [TARGET...]          run; keep nothing but crashes
#   scripts/fuzz.sh --merge [S] [TARGET...]  run, then minimise fuzz/corpus/ with the finds
#
# TARGET is a name such as "decode" (every target when none is given). Each run
# starts from the committed corpus fuzz/corpus/<target>/ and the past finds in
# fuzz/regressions/<target>/, so it begins where the merged runs ended. What it
# discovers goes to a temporary working corpus, never into the tracked tree.
# --merge then rebuilds fuzz/corpus/<target>/ with libFuzzer's -merge=1: the
# seeds named by hand (tests read some of them), plus the smallest set of
# inputs, named by their SHA-1, that keeps everything the old corpus and the
# run reached. A crash or a broken property leaves its input in
# build/fuzz/crashes/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
seconds=${1:-60}
[ $# -gt 0 ] && shift

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("build/fuzz/fuzz/${name}_fuzz"); done
else
  targets=(build/fuzz/fuzz/*_fuzz)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/crashes

# The value of one of libFuzzer's closing statistics in a log, or "?".
stat() { grep -m1 -o "stat::$1: *[0-9]*" "$2" | grep -o '[0-9]*$' || echo "?"; }

status=0
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  [ -x "$target" ] || { echo "fuzz $name: no such target" >&2; exit 64; }
  found=$work/$name
  mkdir -p "$found"
  inputs=("fuzz/corpus/$name")
  [ -d "fuzz/regressions/$name" ] && inputs+=("fuzz/regressions/$name")
  log=build/fuzz/$name.log
  start=$SECONDS
  if ! ASAN_OPTIONS=detect_leaks=1 "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix=build/fuzz/crashes/"$name"- -print_final_stats=1 "$found" "${inputs[@]}" >"$log" 2>&1; then
    echo "fuzz $name: FAILED (see $log)"
    tail -n 40 "$log"
    status=1
    continue
  fi
  summary="fuzz $name: $(stat number_of_executed_units "$log") runs, $(stat average_exec_per_sec "$log") per second"
  summary+=", $((SECONDS - start)) s: no failure"

  if [ $merge -eq 1 ]; then
    merged=$work/$name.merged
    mkdir -p "$merged"
    find "fuzz/corpus/$name" -maxdepth 1 -type f -not -regex '.*/[0-9a-f]\{40\}' -exec cp {} "$merged" \;
    "$target" -merge=1 "$merged" "fuzz/corpus/$name" "$found" >"build/fuzz/$name.merge.log" 2>&1
    rm -rf "fuzz/corpus/$name"
    mv "$merged" "fuzz/corpus/$name"
    summary+="; corpus $(find "fuzz/corpus/$name" -type f | wc -l) files"
  fi
  echo "$summary"
done
exit $status
