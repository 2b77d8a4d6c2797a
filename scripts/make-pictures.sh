#!/usr/bin/env bash
# Draws the program's pictures with ImageMagick: the details window's colour
# emblem (31 x 32 at 96 DPI) and its three verdicts, the start window's
# black-and-white chip (30 x 56 at 96 DPI) and the program's icon. Each window
# picture is drawn for 96, 120, 144 and 192 dots per inch, each at its own
# size (the 96-DPI size times dpi / 96, rounded), into NAME-DPI.bmp; the icon
# carries 16, 20, 24, 32, 40, 48 and 64 pixels square. Every size is drawn
# anew from the same drawing, never enlarged from a smaller one, so that each
# stays sharp. The results are kept in app/pictures; run this only to change
# them.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/app/pictures
convert=/usr/bin/convert
dpis="96 120 144 192"

# The drawings are written in the pixels of their design size. For a larger
# size each coordinate is scaled: a rectangle's corners name its first and
# last pixel, so its edges land on the pixel grid of the new size and stay
# crisp; the points of circles and lines are pixel centres; widths and radii
# grow alike. With scale 1 the drawing is unchanged. Curves other than
# circles are drawn as lines through their points: ImageMagick strokes a
# partial arc as a closed blot once its points leave the pixel centres.
scaled() {
  local scale=$1
  shift
  local argument
  while (($#)); do
    argument=$1
    shift
    case "$argument" in
      -draw | -strokewidth)
        printf '%s\n' "$argument"
        awk -v s="$scale" -v what="$argument" -v text="$1" 'BEGIN {
          if (what == "-strokewidth") { printf "%g\n", text * s; exit }
          count = split(text, tokens, " ")
          line = ""
          for (i = 1; i <= count; i++) {
            token = tokens[i]
            if (token ~ /^[a-z]+$/) { primitive = token; pair = 0; line = line " " token; continue }
            split(token, xy, ",")
            if ((primitive == "rectangle" || primitive == "roundrectangle") && pair < 2) {
              # The first pixel starts where its edge goes; the last ends
              # one pixel before the far edge.
              if (pair == 0) { x = int(xy[1] * s + 0.5); y = int(xy[2] * s + 0.5) }
              else { x = int((xy[1] + 1) * s + 0.5) - 1; y = int((xy[2] + 1) * s + 0.5) - 1 }
              token = x "," y
            } else if (primitive == "roundrectangle") {
              token = sprintf("%g,%g", xy[1] * s, xy[2] * s)  # the corner radii
            } else {
              token = sprintf("%g,%g", (xy[1] + 0.5) * s - 0.5, (xy[2] + 0.5) * s - 0.5)
            }
            pair++
            line = line " " token
          }
          print substr(line, 2)
        }'
        shift
        ;;
      *) printf '%s\n' "$argument" ;;
    esac
  done
}

# Runs convert with the drawing `$@` scaled for `dpi` on a canvas of the
# design size `width` x `height` at 96 DPI, made as large as the scale makes
# it, as the program scales its windows (rounded to nearest).
draw() {
  local dpi=$1 width=$2 height=$3 background=$4
  shift 4
  local scale arguments
  scale=$(awk -v d="$dpi" 'BEGIN { printf "%.10g", d / 96 }')
  mapfile -t arguments < <(scaled "$scale" "$@")
  "$convert" -size "$(((width * dpi + 48) / 96))x$(((height * dpi + 48) / 96))" "xc:$background" "${arguments[@]}"
}

# A ROM chip on a blue badge, with a red read-out line: the details window's
# emblem before a load, and the base of the three verdicts after one. Each
# holds fewer than 256 colours: a palette of 8 bits keeps them all exactly
# (undithered, at the quantiser's full depth) in a third of the room, and
# uncompressed, as the program loads it.
emblem() {
  local dpi=$1 name=$2
  shift 2
  draw "$dpi" 31 32 '#00FF00' \
    -fill '#1040A0' -draw 'roundrectangle 0,0 30,31 6,6' \
    -fill '#C0C0C0' -draw 'rectangle 6,7 8,8 rectangle 6,12 8,13 rectangle 6,17 8,18 rectangle 6,22 8,23' \
    -draw 'rectangle 22,7 24,8 rectangle 22,12 24,13 rectangle 22,17 24,18 rectangle 22,22 24,23' \
    -fill '#202020' -draw 'rectangle 9,4 21,27' \
    -fill '#FFD700' -draw 'circle 15,5 17,5' \
    -fill '#FF2020' -draw 'rectangle 11,19 19,20' \
    -fill '#FFFFFF' -draw 'rectangle 11,11 19,12 rectangle 11,15 16,16' \
    "$@" +dither -treedepth 8 -colors 256 -type palette -compress none BMP3:"$out/$name-$dpi.bmp"
}

for dpi in $dpis; do
  emblem "$dpi" details-emblem

  # The verdicts: the emblem with a mark at its lower right, a white-edged
  # disc of the verdict's colour with its sign drawn in the second colour.
  # A good dump: green, a tick.
  emblem "$dpi" verdict-good -fill '#109010' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
    -stroke white -strokewidth 2 -fill none -draw 'polyline 18,23 21,26 26,19'
  # Nothing wrong, nothing to confirm it: amber, a question mark.
  emblem "$dpi" verdict-unconfirmed -fill '#E0A000' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
    -stroke '#202020' -strokewidth 2 -fill none \
    -draw 'polyline 18.7,20.2 18.5,19.2 18.7,18.3 19.75,16.8 22,16 24.25,16.8 25.3,18.3 25.5,19.5 25.3,20.7 24.3,21.9 22.6,22.8 22,23.8 22,25' \
    -stroke none -fill '#202020' -draw 'rectangle 21,27 22,28'
  # Something wrong with it: red, a cross.
  emblem "$dpi" verdict-bad -fill '#D01010' -stroke white -strokewidth 1 -draw 'circle 22,23 22,15' \
    -stroke white -strokewidth 2 -draw 'line 19,20 25,26' -draw 'line 25,20 19,26'

    # A ROM chip standing upright: outline, notch and eight pins a side.
  # The outline is a white rectangle on a black one, so that its edges
  # stay on the pixel grid.
  draw "$dpi" 30 56 white -fill black -draw 'rectangle 7,2 22,53' -fill white -draw 'rectangle 8,3 21,52' \
    -stroke black -strokewidth 1 -draw 'polyline 18,2 17.5,4 16.3,5.5 14.5,6 12.7,5.5 11.5,4 11,2' \
    -stroke none -fill black \
    -draw 'rectangle 2,6 6,7 rectangle 2,12 6,13 rectangle 2,18 6,19 rectangle 2,24 6,25' \
    -draw 'rectangle 2,30 6,31 rectangle 2,36 6,37 rectangle 2,42 6,43 rectangle 2,48 6,49' \
    -draw 'rectangle 23,6 27,7 rectangle 23,12 27,13 rectangle 23,18 27,19 rectangle 23,24 27,25' \
    -draw 'rectangle 23,30 27,31 rectangle 23,36 27,37 rectangle 23,42 27,43 rectangle 23,48 27,49' \
    -draw 'rectangle 11,16 18,17 rectangle 11,22 18,23 rectangle 11,28 16,29' \
    -monochrome -type bilevel -compress none BMP3:"$out/start-picture-$dpi.bmp"
done

# The icon: a chip under a magnifying glass, designed at 48 pixels and drawn
# at each size the system asks for at 96 to 192 DPI (16 to 32 small, 32 to 64
# large), gathered into one icon file.
sizes=$(mktemp -d)
trap 'rm -rf "$sizes"' EXIT
icons=()
for size in 16 20 24 32 40 48 64; do
  # The 48-pixel design at `size` pixels: scaled as a window picture is at
  # 2 * size DPI.
  draw $((2 * size)) 48 48 none \
    -fill '#1040A0' -draw 'roundrectangle 1,1 46,46 8,8' \
    -fill '#202020' -draw 'rectangle 12,8 32,40' \
    -fill '#C0C0C0' -draw 'rectangle 7,12 11,14 rectangle 7,20 11,22 rectangle 7,28 11,30 rectangle 7,36 11,38' \
    -draw 'rectangle 33,12 37,14 rectangle 33,20 37,22 rectangle 33,28 37,30 rectangle 33,36 37,38' \
    -fill 'rgba(170,230,255,0.6)' -stroke '#FFD700' -strokewidth 4 -draw 'circle 28,26 28,13' \
    -stroke '#FFD700' -strokewidth 6 -draw 'line 37,35 44,43' \
    "PNG32:$sizes/$size.png"
  icons+=("$sizes/$size.png")
done
"$convert" "${icons[@]}" "$out/Quenlow.ico"
