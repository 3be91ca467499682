#!/bin/sh
# Runs a Windows window program under Wine on a virtual X display of its own:
# without a display Wine makes no window.
#
#   run-with-display.sh WINE-RUN PROGRAM.exe [ARGS...]
#
# With no window manager on that display, Wine waits two seconds for one each
# time a window it takes as managed goes away; the windows are left to Wine
# itself instead (unmanaged), as in a Wine desktop of its own.
#
# What the program prints goes through a file: Wine's server and its desktop
# process, started on the way, outlive the program and would hold a pipe
# open, keeping the caller waiting for its end.
set -eu
if [ "${1:-}" != --inside ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
wine_run=$1
shift
"$wine_run" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
log=$(mktemp)
status=0
"$wine_run" "$@" >"$log" 2>&1 || status=$?
cat "$log"
rm -f "$log"
exit $status
