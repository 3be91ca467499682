#!/usr/bin/env bash
# Refreshes docs/window.png, the picture of the window in the README: builds
# the release, starts the window on a virtual display of 1024 x 768 at 96 dots
# per inch, and lets the window save a picture of itself.
#
#   scripts/screenshot.sh [output.png]    (default docs/window.png)
#
# Needs xvfb-run (package xvfb) and the fonts of scripts/dev.sh apt.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
out=$(realpath -m "${1:-docs/window.png}")
mkdir -p "$(dirname "$out")"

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

QT_QPA_PLATFORM=xcb QUILLMERE_SCREENSHOT="$out" \
  xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24 -dpi 96" "$stage/quillmere"
echo "wrote $out"
