#!/usr/bin/env bash
# Pictures of the Windows window under Wine, for the read-me: the window
# (docs/window-windows.png), the run's question before a page is replaced
# and the folder picker (build/windows/screenshots/), each at 100% and, for
# checking the scaling, 150% (build/windows/screenshots/*-150.png).
#
#   scripts/screenshot-windows.sh
#
# Runs in a Wine prefix of its own (build/windows/wine-prefix-shots) on a
# virtual display, inside a Wine desktop that draws the windows' frames, with
# Windows' Chinese interface fonts standing for WenQuanYi Micro Hei (package
# fonts-wqy-microhei): a real Chinese Windows has its own fonts.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
# On the virtual display: the program says where each picture lies once it
# is on the screen, and the picture is taken from the display, frames and all
# (Wine draws its desktop in one X window at the display's top left corner).
if [ "${1:-}" = --on-display ]; then
  shots=$2 out=$3 suffix=$4
  # A picture that cannot be taken ends the program waiting for it.
  trap '[ $? -eq 0 ] || wineserver -k' EXIT
  wine explorer /desktop=Quillmere,1000x720 'C:\win32_screenshots.exe' 'C:\shots' 'C:\资料\笔记' >/dev/null 2>&1 &
  for name in window question picker; do
    for _ in $(seq 600); do
      [ -s "$shots/$name.ready" ] && break
      sleep 0.1
    done
    [ -s "$shots/$name.ready" ] || { echo "no $name on the screen" >&2; exit 1; }
    sleep 0.5
    read -r left top width height <"$shots/$name.ready"
    import -window root -crop "${width}x${height}+${left}+${top}" +repage \
      -define png:exclude-chunks=date,time "$out/$name$suffix.png"
    echo "wrote $out/$name$suffix.png"
    touch "$shots/$name.done"
  done
  wait
  exit 0
fi

cmake --preset windows >/dev/null
cmake --build --preset windows --target win32_screenshots

export WINEPREFIX=$here/build/windows/wine-prefix-shots
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LC_ALL=C.UTF-8
out=$here/build/windows/screenshots
rm -rf "$out"
mkdir -p "$out"

if [ ! -f "$WINEPREFIX/.made" ]; then
  wineboot -i >/dev/null 2>&1 || true
  for face in "Microsoft YaHei UI" "Microsoft YaHei" "SimSun" "NSimSun" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Segoe UI"; do
    wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /d "WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  # The system's own texts (the boxes' buttons) in Chinese.
  wine reg add 'HKCU\Control Panel\Desktop' /v PreferredUILanguages /t REG_MULTI_SZ /d zh-CN /f >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.made"
fi

# A folder whose text already has a page, on the prefix's drive C.
folder=$WINEPREFIX/drive_c/资料/笔记
rm -rf "$WINEPREFIX/drive_c/资料"
mkdir -p "$folder"
printf '\xB5\xDA\xD2\xBB\xD0\xD0\r\n\xB5\xDA\xB6\xFE\xD0\xD0\r\n' >"$folder/第1章.txt"
printf 'an older page' >"$folder/第1章.html"
cp build/windows/tests/win32/win32_screenshots.exe "$WINEPREFIX/drive_c/"

shoot() { # shoot DPI SUFFIX
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
  local shots=$WINEPREFIX/drive_c/shots
  rm -rf "$shots"
  mkdir -p "$shots"
  xvfb-run -a -s "-screen 0 1280x900x24 -dpi $1" "$here/scripts/screenshot-windows.sh" --on-display "$shots" "$out" "$2"
  wineserver -w
}


shoot 96 ""
shoot 144 -150
cp "$out/window.png" docs/window-windows.png
echo "wrote docs/window-windows.png"
