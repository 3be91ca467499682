#!/bin/sh
# Build helper: the program's icon file from the picture the Linux icons are
# drawn from, in the sizes Windows asks for (16, 24, 32, 48, 64 and 256
# pixels; the 256 one stored as PNG, as Windows Vista and later read it).
#
#   make-icon.sh SOURCE OUT.ico
#
# The source is pixel art: whole multiples keep its pixels square and sharp;
# other sizes are smoothed down from the next whole multiple above them, as
# the Linux icons are. Needs ImageMagick's convert and icotool (icoutils).
set -eu
source=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

width=$(identify -format '%w' "$source")
pngs=""
for size in 16 24 32 48 64 256; do
  factor=$(((size + width - 1) / width))
  png=$work/$size.png
  set -- "$source" -filter point -resize "$((factor * 100))%"
  if [ $((factor * width)) -ne "$size" ]; then
    set -- "$@" -filter Triangle -resize "${size}x${size}"
  fi
  # No time stamps: the same picture gives the same icon file.
  convert "$@" -define png:exclude-chunks=date,time "PNG32:$png"
  if [ "$size" -eq 256 ]; then
    pngs="$pngs --raw=$png"
  else
    pngs="$pngs $png"
  fi
done
# shellcheck disable=SC2086 # the list holds plain file names and options
icotool --create --output="$out" $pngs
