#!/usr/bin/env bash
# Refreshes the README's pictures of the reading layout: builds the release
# console program, converts a small folder of chapters (the opening of a
# classical novel, in the public domain) with --reader, and lets headless
# chromium draw a chapter on a phone (390 x 844 CSS pixels) in light and in
# dark, and the folder's contents page:
#   docs/reader-phone-light.png, docs/reader-phone-dark.png, docs/reader-contents.png
#
#   scripts/screenshot-reader.sh [FOLDER]    (default docs)
#
# Needs chromium and the fonts of scripts/dev.sh apt.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
out=$(realpath -m "${1:-docs}")
mkdir -p "$out"

cmake --preset release >/dev/null
cmake --build --preset release --target quillmere-cli >/dev/null

work=$(mktemp -d -t quillmere-reader-XXXXXX)
trap 'rm -rf "$work"' EXIT
book=$work/三国演义
mkdir -p "$book"
printf '%s\r\n' \
  '第一回　宴桃园豪杰三结义　斩黄巾英雄首立功' \
  '' \
  '　　滚滚长江东逝水，浪花淘尽英雄。是非成败转头空。青山依旧在，几度夕阳红。' \
  '　　白发渔樵江渚上，惯看秋月春风。一壶浊酒喜相逢。古今多少事，都付笑谈中。' \
  '' \
  '　　话说天下大势，分久必合，合久必分。周末七国分争，并入于秦。及秦灭之后，楚、汉分争，又并入于汉。汉朝自高祖斩白蛇而起义，一统天下，后来光武中兴，传至献帝，遂分为三国。' \
  '　　推其致乱之由，殆始于桓、灵二帝。桓帝禁锢善类，崇信宦官。及桓帝崩，灵帝即位，大将军窦武、太傅陈蕃共相辅佐。时有宦官曹节等弄权，窦武、陈蕃谋诛之，机事不密，反为所害，中涓自此愈横。' \
  >"$book/第一回.txt"
printf '%s\r\n' \
  '第二回　张翼德怒鞭督邮　何国舅谋诛宦竖' \
  '' \
  '　　且说董卓字仲颖，陇西临洮人也，官拜河东太守，自来骄傲。当日怠慢了玄德，张飞性发，便欲杀之。' \
  >"$book/第二回.txt"
printf '%s\r\n' \
  '第三回　议温明董卓叱丁原　馈金珠李肃说吕布' \
  '' \
  '　　且说曹操当日对何进曰：“宦官之祸，古今皆有；但世主不当假之权宠，使至于此。”' \
  >"$book/第三回.txt"
build/release/src/cli/quillmere-cli --reader -e utf-8 -y -q "$work" >/dev/null

# scheme: 1 light, 0 dark (the browser's preferred colour scheme).
shoot() { # shoot PAGE PNG SCHEME
  local profile
  profile=$(mktemp -d -p "$work" profile-XXXXXX)
  timeout 60 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$profile" \
    --blink-settings=preferredColorScheme="$3" --window-size=390,844 --screenshot="$2" "file://$1" \
    >/dev/null 2>&1
  echo "wrote $2"
}
shoot "$book/第一回.html" "$out/reader-phone-light.png" 1
shoot "$book/第一回.html" "$out/reader-phone-dark.png" 0
shoot "$book/index.html" "$out/reader-contents.png" 1
