#!/bin/sh
# The job that takes the screenshots in the emulated 32-bit PC: the i686
# program's two windows, staged by screenshot-stage.exe inside Wine's virtual
# desktop (so that the title bars are drawn), at 96 and at 144 dots per inch.
# Leaves for each window the whole screen as an X window dump and the
# window's rectangle ("width height left top"); the host crops them.
export DISPLAY=:1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "screenshots-job: Xvfb does not answer"; exit 1; }
mkdir -p /tmp/shots
# Each shot: DPI and window; the tooltip's only at 96 dots per inch.
for shot in "96 start" "96 details" "96 tooltip" "144 start" "144 details"; do
  set -- $shot
  dpi=$1 window=$2
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  name=$window-window-$dpi-dpi
  [ "$window" = tooltip ] && name=details-window-tooltip-$dpi-dpi
  rect=/tmp/shots/$name.rect done=/tmp/shots/$name.done
  wine explorer /desktop=shot,1024x768 /job/screenshot-stage.exe "$window" "Z:\\tmp\\shots\\$name.rect" \
    "Z:\\tmp\\shots\\$name.done" >/dev/null 2>&1 </dev/null &
  desktop=$!
  for _ in $(seq 1200); do [ -s "$rect" ] && break; sleep 0.1; done
  if [ ! -s "$rect" ]; then
    echo "screenshots: the $window window did not show at $dpi DPI"
    kill "$desktop"
    continue
  fi
  read -r width height left top <"$rect"
  if [ "$window" = tooltip ]; then
    # The pointer rests on the picture until its tooltip shows; the stage
    # then writes the rectangle that holds the window and the tooltip.
    rm -f "$rect"
    xdotool mousemove $((left + width / 2)) $((top + height / 2))
    for _ in $(seq 300); do [ -s "$rect" ] && break; xdotool mousemove_relative 1 0 mousemove_relative -- -1 0; sleep 0.1; done
    read -r width height left top <"$rect"
  else
    # Wine puts the pointer at the screen's centre, over the start window's
    # button, whose tooltip would show in the picture: in and out again.
    xdotool mousemove $((left + width / 2)) $((top + height / 2)) sleep 0.5 mousemove 1023 767
  fi
  # Let the window finish painting before the picture is taken.
  sleep 3
  xwd -root -silent -display :1 >"/results/$name.xwd"
  cp "$rect" "/results/$name.rect"
  touch "$done"
  wait "$desktop"
  echo "screenshots: $name"
done
