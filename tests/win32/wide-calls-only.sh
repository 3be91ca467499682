#!/bin/sh
# Fails when a Windows program imports the ANSI form of a system call (a name
# ending in A), apart from those the MinGW runtime itself brings: its thread
# support and start-up, which pass no text (CreateEventA and
# CreateSemaphoreA with no name, GetModuleHandleA of its own DLL names,
# OutputDebugStringA of its own messages).
#
#   wide-calls-only.sh PROGRAM.exe...
set -eu
runtime='CreateEventA|CreateSemaphoreA|GetModuleHandleA|OutputDebugStringA'
status=0
for program in "$@"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$program" |
    awk '/DLL Name:/ { dll = $3; next } dll != "" && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print dll ":" $3 }')
  if [ -z "$imports" ]; then
    echo "$program: no imports read" >&2
    exit 1
  fi
  ansi=$(printf '%s\n' "$imports" | grep -E ':[A-Za-z0-9_]+[a-z0-9]A$' | grep -Ev ":($runtime)\$" || true)
  if [ -n "$ansi" ]; then
    echo "$program imports ANSI calls:" >&2
    printf '  %s\n' $ansi >&2
    status=1
  fi
done
exit $status
