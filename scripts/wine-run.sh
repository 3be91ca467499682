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

if [ ! -f "$WINEPREFIX/.made" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.made" ]; then
      wineboot -i >/dev/null 2>&1 || true
      wineserver -w
      touch "$WINEPREFIX/.made"
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# A Wine server that lingers for half a minute after its last program: a
# test run starts hundreds of programs one after another, and a server that
# quit between two of them could drop the next one's connection. (When one
# runs already, this returns at once.)
wineserver -p30 2>/dev/null || true
exec wine "$@"
