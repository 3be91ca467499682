#!/usr/bin/env bash
# Refreshes the pictures of the README: builds the release, starts the window
# on a virtual display of 1024 x 768 at 96 dots per inch, and lets it save a
# picture of itself (docs/window.png), then starts it again over a folder
# whose page already exists and lets it save a picture of the run's question
# over the window (docs/question.png).
#
#   scripts/screenshot.sh [FOLDER]    (default docs)
#
# Needs xvfb-run (package xvfb) and the fonts of scripts/dev.sh apt.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"

cmake --preset release >/dev/null
cmake --build --preset release --target quillmere

# The folder box shows the program's own folder; a copy in a plain folder
# keeps the build tree's path out of the picture and the picture the same
# from one refresh to the next.
stage=/tmp/Quillmere
if ! mkdir "$stage" 2>/dev/null; then
  stage=$(mktemp -d -t quillmere-XXXXXX)
fi
trap 'rm -rf "$stage"' EXIT
cp build/release/src/window/quillmere "$stage/"

shoot() { # shoot FILE [VARIABLE=VALUE...]
  local file=$1
  shift
  env QT_QPA_PLATFORM=xcb QUILLMERE_SCREENSHOT="$file" "$@" \
    xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96 -wr" "$stage/quillmere"
  echo "wrote $file"
}
shoot "$out/window.png"
# A text whose page is already there: the run asks before it replaces it.
printf '第一行\r\n第二行\r\n' >"$stage/笔记.txt"
printf 'an older page' >"$stage/笔记.html"
shoot "$out/question.png" QUILLMERE_SCREENSHOT_QUESTION=1
