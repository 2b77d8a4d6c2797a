#!/usr/bin/env bash
# Takes the screenshots of the program's two windows, at 96 and at 144 dots
# per inch, inside Wine's virtual desktop so that the title bars are drawn.
# Runs under scripts/with-wine.sh (display, prefix, server); the build target
# `screenshots` of the x86-64 build calls it:
#   cmake --build --preset win64 --target screenshots
set -euo pipefail
stage=$1
out=$2
wine=/usr/lib/wine/wine64
import=/usr/bin/import
convert=/usr/bin/convert
[ -n "${DISPLAY:-}" ] || { echo "screenshots: no display; run under scripts/with-wine.sh" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"; "$wine" reg delete "HKCU\\Control Panel\\Desktop" /v LogPixels /f >/dev/null 2>&1 || true' EXIT

windows_path() { echo "Z:${1//\//\\}"; }

for dpi in 96 144; do
  "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  for window in start details; do
    rect="$work/rect-$window-$dpi" done="$work/done-$window-$dpi"
    "$wine" explorer /desktop=shot,1024x768 "$stage" "$window" "$(windows_path "$rect")" "$(windows_path "$done")" \
      >/dev/null 2>&1 </dev/null &
    desktop=$!
    for _ in $(seq 300); do [ -s "$rect" ] && break; sleep 0.1; done
    [ -s "$rect" ] || { echo "screenshots: the $window window did not show at $dpi DPI" >&2; kill "$desktop"; exit 1; }
    read -r width height left top <"$rect"
    # Let the window finish painting before the picture is taken.
    sleep 1
    "$import" -display "$DISPLAY" -window root "$work/screen.png"
    "$convert" "$work/screen.png" -crop "${width}x${height}+${left}+${top}" +repage "$out/$window-window-$dpi-dpi.png"
    touch "$done"
    wait "$desktop" || true
    echo "$out/$window-window-$dpi-dpi.png"
  done
done
