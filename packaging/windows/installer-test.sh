#!/usr/bin/env bash
# The installer under Wine, as a user of a fresh Windows would use it: a
# silent install into a Wine prefix of its own, the programs, the Start-menu
# entry, the desktop shortcut, the Explorer entry and the entry in the list of
# installed programs there; the installed quillmere-cli.exe converting a small
# folder; then a silent uninstall that leaves the prefix's files and registry
# keys as they were before the install.
#
#   packaging/windows/installer-test.sh SETUP.exe STAGE
#
# STAGE holds the files the installer was made from.
set -euo pipefail

setup=$(realpath "$1")
stage=$(realpath "$2")
work=$(mktemp -d -t quillmere-installer-XXXXXX)
export WINEPREFIX=$work/prefix
# Wine links the profile's Desktop and Documents to the home folder's: a
# home of its own keeps the shortcuts inside the test.
export HOME=$work/home
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export LC_ALL=C.UTF-8
# Installing silently shows no window: no display is needed.
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$HOME"

passed=0
fail() {
  echo "installer test: FAILED: $*" >&2
  # What the last program run to its end said, for the reason.
  if [ -s "$work/out" ]; then
    echo "installer test: its output:" >&2
    sed 's/^/  /' "$work/out" >&2
  fi
  exit 1
}
check() { # check WHAT COMMAND...: counts a check that passes, ends the test at one that fails
  local what=$1
  shift
  "$@" || fail "$what"
  passed=$((passed + 1))
}

# A program run to its end; the Wine server then exits too, which also
# writes the registry out to its files.
wine_wait() {
  local status=0
  wine "$@" >"$work/out" 2>&1 || status=$?
  wineserver -w
  return $status
}

# A registry key exported as UTF-8 text: Wine's reg prints Chinese as "?"
# into a pipe, its export file is UTF-16.
reg_text() {
  rm -f "$work/key.reg"
  wine reg export "$1" 'Z:\'"${work//\//\\}"'\key.reg' >/dev/null 2>&1 || return 1
  iconv -f UTF-16LE -t UTF-8 "$work/key.reg" | tr -d '\r'
}

absent() { ! wine reg query "$1" >/dev/null 2>&1; }

# What a Windows user would see of the prefix: every file outside the
# system folder, and every registry key (without Wine's time stamps), with
# Wine's own keys and those it makes anew at each start (the network cards
# it finds) left out.
snapshot() {
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows -prune -o -path "./users/*/Temp" -prune -o -print | LC_ALL=C sort)
  for hive in user.reg system.reg; do
    grep -a '^\[' "$WINEPREFIX/$hive" | sed 's/\] [0-9]*$/]/' |
      grep -av -e '^\[Software\\\\Wine\\\\' -e 'Volatile' -e 'NetworkCards' | LC_ALL=C sort
  done
}

wineboot -i >/dev/null 2>&1 || true
wineserver -w
profile=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
[ -n "$profile" ] || fail "no user profile in the fresh prefix"
# Every Windows has the user's own classes key; a fresh Wine prefix makes it
# only when a program first writes there.
wine reg add 'HKCU\Software\Classes' /f >/dev/null 2>&1
wineserver -w
before=$(snapshot)

# Install.
check "the silent install exits with 0" wine_wait "$setup" /S
installed=$profile/AppData/Local/Programs/Quillmere
for file in quillmere.exe quillmere-cli.exe README.txt LICENSE.txt; do
  check "$file installed as made" cmp -s "$stage/$file" "$installed/$file"
done
check "the uninstaller installed" test -f "$installed/uninstall.exe"
name="Quillmere 文本图片转网页"
check "the Start-menu entry" test -f "$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/$name.lnk"
check "the desktop shortcut" test -f "$profile/Desktop/$name.lnk"

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillmere'
entry=$(reg_text "$uninstall_key") || fail "no entry in the list of installed programs"
version=$(sed -n 's/.*"DisplayVersion"="\([^"]*\)".*/\1/p' <<<"$entry")
check "the entry's name" grep -qxF "\"DisplayName\"=\"$name\"" <<<"$entry"
check "the entry's version" grep -qE '^[0-9]+\.[0-9]+\.[0-9]+$' <<<"$version"
check "the entry's publisher" grep -qxF '"Publisher"="Quillmere developers"' <<<"$entry"
check "the entry's icon" grep -qF '"DisplayIcon"="C:\\users\\' <<<"$entry"
check "the entry's uninstaller" grep -qF 'uninstall.exe\" /S"' <<<"$entry"
check "the entry's size" grep -qE '^"EstimatedSize"=dword:0*[1-9a-f][0-9a-f]*$' <<<"$entry"

verb_key='HKCU\Software\Classes\Directory\shell\Quillmere'
verb=$(reg_text "$verb_key") || fail "no Explorer entry for folders"
check "the Explorer entry's text" grep -qxF '@="用 Quillmere 转为网页"' <<<"$verb"
check "the Explorer entry's command" grep -qF 'quillmere.exe\" \"%1\""' <<<"$verb"

# The installed console program converts a folder: a GBK text, a UTF-8 one.
notes=$work/笔记
mkdir -p "$notes"
printf '\xC4\xE3\xBA\xC3\r\n\xB5\xDA\xB6\xFE\xD0\xD0' >"$notes/第1章.txt"
printf '\xEF\xBB\xBF\xE4\xBD\xA0\xE5\xA5\xBD' >"$notes/第2章.txt"
check "the installed quillmere-cli.exe converts a folder" wine_wait "$installed/quillmere-cli.exe" -q "$notes"
check "a GB2312 page" grep -qF $'<title>\xB5\xDA1\xD5\xC2</title>' "$notes/第1章.html"
check "the text in its page" grep -qF $'\xC4\xE3\xBA\xC3\r\n<br />\xB5\xDA\xB6\xFE\xD0\xD0' "$notes/第1章.html"
check "the second page" grep -qF $'\xC4\xE3\xBA\xC3' "$notes/第2章.html"

# Uninstall: the uninstaller copies itself into the temporary folder, starts
# the copy and returns; wineserver -w waits for the copy too. The copy is
# deleted when the system next starts, as Windows does it: Wine's restart.
# (Wine then leaves the copy's emptied folder, having tried to remove it
# before the file in it; Windows removes both.)
check "the silent uninstall exits with 0" wine_wait "$installed/uninstall.exe" /S
wineboot -r >/dev/null 2>&1 || true
wineserver -w
check "no file left in the temporary folder after a restart" \
  test -z "$(find "$profile/Temp" "$profile/AppData/Local/Temp" -type f 2>/dev/null)"
check "the programs are gone" test ! -e "$installed"
check "the uninstall entry is gone" absent "$uninstall_key"
check "the Explorer entry is gone" absent "$verb_key"
after=$(snapshot)
diff <(echo "$before") <(echo "$after") >"$work/left" || { cat "$work/left" >&2; fail "the uninstall left something behind"; }
passed=$((passed + 1))

echo "installer test: $passed checks passed"
