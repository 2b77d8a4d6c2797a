#!/bin/sh
# The job that runs the i686 build's tests in the emulated 32-bit PC: CTest
# over the build tree, unpacked at the path it has on the host, with 32-bit
# Wine made ready as scripts/with-wine.sh does for the x86-64 build: an Xvfb
# display, the Wine server kept running and a hidden program that keeps
# Wine's desktop process alive, all started before CTest, so that CTest does
# not wait for Wine's background processes.
tar -xf /job/tree.tar -C /
build=$(cat /job/build-folder)
export DISPLAY=:1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
Xvfb :1 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X1 ] && break; sleep 0.1; done
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
wine "$build/tests/support/wine-desktop-keeper.exe" >/dev/null 2>&1 </dev/null &
# Each test may take ten times what it takes on the host: the PC is emulated.
ctest --test-dir "$build" --output-on-failure --timeout 600
echo $? >/results/ctest-status
