#!/bin/sh
# The job that runs the i686 build's tests in the emulated 32-bit PC: CTest
# over the build tree, unpacked at the path it has on the host, with 32-bit
# Wine made ready as scripts/with-wine.sh does for the x86-64 build: an Xvfb
# display, the Wine server kept running and a hidden program that keeps
# Wine's desktop process alive, all started before CTest, so that CTest does
# not wait for Wine's background processes. Leaves the tests' names, CTest's
# whole log (also of a run it stopped), the Wine and kernel versions and the
# kernel's lines about processes it stopped for the host. With
# /job/only-tests (names, one a line: the tests that had not finished when an
# earlier PC's kernel faulted) only those run.
# CTest stops the tests 1,500 s after the job starts, before the host switches
# the PC off at 1,800 s, so that what ran always comes back. It takes a time of
# day, and ignores one it cannot read without a word.
stop=$(date -d '+1500 seconds' +%H:%M:%S)
tar -xf /job/tree.tar -C /
build=$(cat /job/build-folder)
export DISPLAY=:1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" TZ=UTC
wine --version >/results/wine-version
uname -r >/results/kernel
Xvfb :1 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "tests-job: Xvfb does not answer"; exit 1; }
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
wine "$build/tests/support/wine-desktop-keeper.exe" >/dev/null 2>&1 </dev/null &
only=""
if [ -f /job/only-tests ]; then
  only="^($(sed 's/[][\\.*^$+?(){}|]/\\&/g' /job/only-tests | paste -sd '|'))\$"
fi
# Listing them finds the GoogleTest tests, which the run then reuses. The
# list goes to the console too: should the kernel fault, the host learns from
# it which tests had not finished.
ctest --test-dir "$build" -N ${only:+-R "$only"} | sed -n 's/^ *Test *#[0-9]*: //p' >/results/tests-listed
sed 's/^/tests-job: listed /' /results/tests-listed >/dev/ttyS0
# Each test may take ten times what it takes on the host: the PC is emulated.
# timeout is for a CTest that hangs on a stopped test's leftover processes.
timeout -k 10 1560 ctest --test-dir "$build" --output-on-failure --timeout 600 --stop-time "$stop" \
  ${only:+-R "$only"}
echo $? >/results/ctest-status
# LastTest.log.tmp when CTest did not end by itself.
cp "$build"/Testing/Temporary/LastTest.log* /results/ 2>/dev/null
# A process the kernel stopped (an illegal instruction, a segmentation
# fault) leaves CTest only its signal; the kernel's own line says where, in
# which library, so that a fault of the emulated processor can be told from
# one of a program.
dmesg 2>/dev/null | grep -a -E 'traps:|segfault at' | sed 's/^/kernel: /'
