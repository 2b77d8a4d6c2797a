#!/usr/bin/env bash
# Runs a command with 64-bit Wine ready for the x86-64 build: a prefix of the
# build's own, an Xvfb display of its own, and the Wine server and desktop
# started beforehand, outside the command, so that CTest does not wait for
# Wine's background processes. Everything started here is stopped at the end.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver64

xvfb_pid=""
keeper_pid=""
stop() {
  [ -n "$keeper_pid" ] && kill "$keeper_pid" 2>/dev/null || true
  "$server" -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop EXIT

# A display of this run's own. Two runs may pick the same free number at
# once; the Xvfb that loses exits, and the other's would answer in its place
# and vanish when that run ends. So a display counts only once its lock file
# names this run's Xvfb.
display=""
for n in $(seq 91 160); do
  { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    if [ "$( { tr -d ' ' <"/tmp/.X$n-lock"; } 2>/dev/null)" = "$xvfb_pid" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
      display=$n
      break
    fi
    sleep 0.05
  done
  [ -n "$display" ] && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || { echo "with-wine: no display of its own could be started" >&2; exit 1; }
export DISPLAY=":$display"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
  # Without a window manager, Wine otherwise stalls 2 s on every hidden dialog.
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$server" -w
fi

"$server" -p >/dev/null 2>&1 </dev/null
"$wine" cmd /c exit >/dev/null 2>&1 </dev/null
keeper="$root/build/win64/tests/support/wine-desktop-keeper.exe"
if [ -x "$keeper" ]; then
  "$wine" "$keeper" >/dev/null 2>&1 </dev/null &
  keeper_pid=$!
fi

"$@"
