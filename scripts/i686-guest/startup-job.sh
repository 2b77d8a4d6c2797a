#!/bin/sh
# The job that times the i686 program's start-up in the emulated 32-bit PC:
# the start-up timer of the i686 build runs the smallest program that shows
# a window, the same with Quenlow's manifest, then with the common controls
# initialised too, and Quenlow, in turn, under 32-bit Wine with its server
# and desktop already running, as on the host; then where Quenlow's start-up
# goes, stage by stage.
export DISPLAY=:1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "startup-job: Xvfb does not answer"; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
wine /job/wine-desktop-keeper.exe >/dev/null 2>&1 </dev/null &
wine /job/startup-timer.exe "$(cat /job/rounds)" 'Z:\job\minimal-window.exe' 'Z:\job\minimal-window-manifest.exe' \
  'Z:\job\minimal-window-controls.exe' 'Z:\job\Quenlow.exe' >/results/startup.txt 2>&1 </dev/null
echo "Where the start-up goes, stage by stage (median of $(cat /job/rounds) rounds):" >>/results/startup.txt
wine /job/startup-timer.exe --stages "$(cat /job/rounds)" 'Z:\job\startup-stages.exe' >>/results/startup.txt 2>&1 </dev/null
echo "startup-job: $(wc -l </results/startup.txt) lines"
