#!/bin/sh
# The job of the guest's one first boot, with its disk written through:
# prepares 32-bit Wine's prefix, so that every later boot starts from it.
export DISPLAY=:1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "prepare-prefix: Xvfb does not answer"; exit 1; }
wine wineboot -i >/dev/null 2>&1
# Without a window manager, Wine otherwise stalls 2 s on every hidden dialog.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
# A clean end of the server writes the registry to the disk.
wineserver -w
kill "$xvfb"
[ -f /root/.wine/system.reg ] && touch /results/prefix-ready
sync
