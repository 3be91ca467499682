#!/usr/bin/env bash
# Runs a Windows program under Wine, as CTest does for every test of the
# windows preset: without a question or a window, in a Wine prefix of the
# build folder's own (made on first use, once, even when tests start in
# parallel), and under a UTF-8 locale, without which Wine reads Linux file
# names in the wrong charset.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#
# WINEPREFIX may name the prefix; by default it is wine-prefix beside the
# program's build folder root (build/windows/wine-prefix).
set -euo pipefail

program=$1
if [ -z "${WINEPREFIX:-}" ]; then
  dir=$(cd "$(dirname "$program")" && pwd)
  # The build folder is the nearest one above the program with a CMakeCache.txt.
  root=$dir
  while [ "$root" != / ] && [ ! -f "$root/CMakeCache.txt" ]; do root=$(dirname "$root"); done
  [ "$root" = / ] && root=$dir
  export WINEPREFIX=$root/wine-prefix
fi
export WINEDEBUG=${WINEDEBUG:--all}
# No menu entries or file associations written into the home folder.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d;mscoree=d;mshtml=d}
export LC_ALL=C.UTF-8

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.made" ]; then
    wineboot -i >/dev/null 2>&1 9>&- || true
    wineserver -w 9>&-
    touch "$WINEPREFIX/.made"
  fi
  # Wine's server ends 3 s after its last program; a program that starts
  # just then cannot reach it ("a wine server seems to be running, but I
  # cannot connect to it") and fails, which happened to a few of the
  # hundreds of test programs CTest starts one after another. Started here,
  # it stays 30 s after the last one (when it runs already, this returns at
  # once and says so). A new server's first program starts Wine's own
  # services, which live as long as the server: started by a program of
  # their own, they hold no test program's outputs open, which CTest would
  # wait for. Neither holds the lock.
  if wineserver -p30 </dev/null >/dev/null 2>&1 9>&-; then
    setsid wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX.lock"
exec wine "$@"
