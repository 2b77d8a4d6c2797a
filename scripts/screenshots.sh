#!/usr/bin/env bash
# Takes the screenshots of the program's two windows, at 96 and at 144 dots
# per inch, from the i686 program that users get, in the emulated 32-bit PC
# (scripts/i686-guest), and crops them into PNG files. The build target
# `screenshots` of the i686 build calls it:
#   cmake --build --preset win32 --target screenshots
#   scripts/screenshots.sh PATH/screenshot-stage.exe OUT-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stage=$1
out=$2
convert=/usr/bin/convert

guest=$("$here/i686-guest/build.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/job" "$out"
cp "$stage" "$work/job/screenshot-stage.exe"
cp "$here/i686-guest/screenshots-job.sh" "$work/job/job.sh"
"$here/i686-guest/boot.sh" "$guest" "$work/job" "$work/shots" 1200

shots=0
for name in start-window-96-dpi details-window-96-dpi details-window-tooltip-96-dpi start-window-144-dpi \
  details-window-144-dpi; do
  [ -f "$work/shots/$name.rect" ] || { echo "screenshots: no $name" >&2; continue; }
  read -r width height left top <"$work/shots/$name.rect"
  "$convert" "xwd:$work/shots/$name.xwd" -crop "${width}x${height}+${left}+${top}" +repage "$out/$name.png"
  echo "$out/$name.png"
  shots=$((shots + 1))
done
[ "$shots" -eq 5 ] || { cat "$work/shots/job.log" >&2; exit 1; }
