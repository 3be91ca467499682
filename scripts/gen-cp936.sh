#!/usr/bin/env bash
# Regenerates the compiled-in tables of the Chinese encodings from glibc's
# converters (scripts/gen-cp936.cpp, built here with g++):
#   src/platform/cp936_table.inc   code page 936, from the GBK converter
#   src/codec/gb18030_ranges.inc   GB18030's four-byte sequences of the basic plane
#   src/codec/big5_table.inc       Big5 with the Hong Kong additions (BIG5-HKSCS)
# Run it from any folder; `git diff` then shows what a new glibc changed, and
# the iconv tests compare the tables with the converters in any case.
#
#   scripts/gen-cp936.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-gen-cp936-XXXXXX")
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror scripts/gen-cp936.cpp -o "$work/gen-cp936"
for table in cp936:src/platform/cp936_table.inc gb18030:src/codec/gb18030_ranges.inc big5:src/codec/big5_table.inc; do
  "$work/gen-cp936" "${table%%:*}" >"$work/table.inc"
  mv "$work/table.inc" "${table#*:}"
  echo "wrote ${table#*:}"
done
