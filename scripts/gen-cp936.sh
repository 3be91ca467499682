#!/usr/bin/env bash
# Regenerates src/platform/cp936_table.inc, the compiled-in table of code page
# 936, from glibc's GBK converter (scripts/gen-cp936.cpp, built here with g++).
# Run it from any folder; `git diff` then shows what a new glibc changed, and
# the codepage iconv test compares the table with the converter in any case.
#
#   scripts/gen-cp936.sh
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmere-gen-cp936-XXXXXX")
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O2 -Wall -Wextra -Werror scripts/gen-cp936.cpp -o "$work/gen-cp936"
"$work/gen-cp936" >"$work/cp936_table.inc"
mv "$work/cp936_table.inc" src/platform/cp936_table.inc
echo "wrote src/platform/cp936_table.inc"
