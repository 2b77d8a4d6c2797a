#!/usr/bin/env bash
# The figures of the Windows program, where its builds exist: the size of the
# stripped Quenlow.exe that users get (i686), and the start-up of the x86-64
# build under Wine until its start window shows, against the smallest program
# that shows one window, measured in the same run (and that program again
# with Quenlow's manifest, to tell the manifest's share, and with the common
# controls initialised too, to tell theirs), and where that start-up goes,
# stage by stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

program=$root/build/win32/app/Quenlow.exe
if [ -f "$program" ]; then
  stripped=$(mktemp)
  i686-w64-mingw32-strip -o "$stripped" "$program"
  echo "Quenlow.exe (i686), stripped: $(stat -c %s "$stripped") bytes"
  rm -f "$stripped"
else
  echo "Quenlow.exe size: no $program yet (cmake --preset win32 && cmake --build --preset win32)"
fi

gui=$root/build/win64/app/Quenlow.exe
timer=$root/build/win64/bench/startup-timer.exe
yardstick=$root/build/win64/bench/minimal-window.exe
with_manifest=$root/build/win64/bench/minimal-window-manifest.exe
with_controls=$root/build/win64/bench/minimal-window-controls.exe
stages=$root/build/win64/bench/startup-stages.exe
for needed in "$gui" "$timer" "$yardstick" "$with_manifest" "$with_controls" "$stages"; do
  if [ ! -f "$needed" ]; then
    echo "Start-up: no $needed yet (cmake --preset win64 && cmake --build --preset win64)"
    exit 0
  fi
done
windows_path() { echo "Z:${1//\//\\}"; }
rounds=${QUENLOW_STARTUP_ROUNDS:-20}
echo "Start-up under Wine until the first window shows (median of $rounds rounds):"
# A Wine prefix of its own, so that a test session's Wine is never disturbed.
# The stages print after the ratios, from the same Wine session.
WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-bench} "$root/scripts/with-wine.sh" sh -c '
  /usr/lib/wine/wine64 "$1" "$2" "$3" "$4" "$5" "$6" &&
  echo "Where the start-up goes, stage by stage (median of $2 rounds):" &&
  /usr/lib/wine/wine64 "$1" --stages "$2" "$7"' figures \
  "$timer" "$rounds" "$(windows_path "$yardstick")" "$(windows_path "$with_manifest")" \
  "$(windows_path "$with_controls")" "$(windows_path "$gui")" "$(windows_path "$stages")"
