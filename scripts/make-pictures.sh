#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick: the details window's colour
# emblem (31 x 32) and its three verdicts, the start window's black-and-white chip (30 x 56) and the
# program's icon (16, 32 and 48 pixels square). The results are kept in
# app/pictures; run this only to change them.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/app/pictures
convert=/usr/bin/convert

# A ROM chip on a blue badge, with a red read-out line: the details window's
# emblem before a load, and the base of the three verdicts after one.
emblem() {
  "$convert" -size 31x32 xc:'#00FF00' \
    -fill '#1040A0' -draw 'roundrectangle 0,0 30,31 6,6' \
    -fill '#C0C0C0' -draw 'rectangle 6,7 8,8 rectangle 6,12 8,13 rectangle 6,17 8,18 rectangle 6,22 8,23' \
    -draw 'rectangle 22,7 24,8 rectangle 22,12 24,13 rectangle 22,17 24,18 rectangle 22,22 24,23' \
    -fill '#202020' -draw 'rectangle 9,4 21,27' \
    -fill '#FFD700' -draw 'circle 15,5 17,5' \
    -fill '#FF2020' -draw 'rectangle 11,19 19,20' \
    -fill '#FFFFFF' -draw 'rectangle 11,11 19,12 rectangle 11,15 16,16' \
    "$@" -type truecolor BMP3:-
}
emblem >"$out/details-emblem.bmp"

# The verdicts: the emblem with a mark at its lower right, a white-edged disc
# of the verdict's colour with its sign drawn in the second colour.
# A good dump: green, a tick.
emblem -fill '#109010' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
  -stroke white -strokewidth 2 -fill none -draw 'polyline 18,23 21,26 26,19' >"$out/verdict-good.bmp"
# Nothing wrong, nothing to confirm it: amber, a question mark.
emblem -fill '#E0A000' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
  -stroke '#202020' -strokewidth 2 -fill none -draw 'arc 19,17 25,23 180,20' -draw 'line 22,23 22,25' \
  -stroke none -fill '#202020' -draw 'rectangle 21,27 22,28' >"$out/verdict-unconfirmed.bmp"
# Something wrong with it: red, a cross.
emblem -fill '#D01010' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
  -stroke white -strokewidth 2 -draw 'line 19,20 25,26' -draw 'line 25,20 19,26' >"$out/verdict-bad.bmp"

# A ROM chip standing upright: outline, notch and eight pins a side.
"$convert" -size 30x56 xc:white -fill white -stroke black \
  -draw 'rectangle 7,2 22,53' -draw 'arc 11,-2 18,6 0,180' \
  -stroke none -fill black \
  -draw 'rectangle 2,6 6,7 rectangle 2,12 6,13 rectangle 2,18 6,19 rectangle 2,24 6,25' \
  -draw 'rectangle 2,30 6,31 rectangle 2,36 6,37 rectangle 2,42 6,43 rectangle 2,48 6,49' \
  -draw 'rectangle 23,6 27,7 rectangle 23,12 27,13 rectangle 23,18 27,19 rectangle 23,24 27,25' \
  -draw 'rectangle 23,30 27,31 rectangle 23,36 27,37 rectangle 23,42 27,43 rectangle 23,48 27,49' \
  -draw 'rectangle 11,16 18,17 rectangle 11,22 18,23 rectangle 11,28 16,29' \
  -monochrome -type bilevel BMP3:"$out/start-picture.bmp"

# The icon: a chip under a magnifying glass, drawn at 48 and scaled down.
"$convert" -size 48x48 xc:none \
  -fill '#1040A0' -draw 'roundrectangle 1,1 46,46 8,8' \
  -fill '#202020' -draw 'rectangle 12,8 32,40' \
  -fill '#C0C0C0' -draw 'rectangle 7,12 11,14 rectangle 7,20 11,22 rectangle 7,28 11,30 rectangle 7,36 11,38' \
  -draw 'rectangle 33,12 37,14 rectangle 33,20 37,22 rectangle 33,28 37,30 rectangle 33,36 37,38' \
  -fill 'rgba(170,230,255,0.6)' -stroke '#FFD700' -strokewidth 4 -draw 'circle 28,26 28,13' \
  -stroke '#FFD700' -strokewidth 6 -draw 'line 37,35 44,43' \
  -define icon:auto-resize=48,32,16 "$out/Quenlow.ico"
