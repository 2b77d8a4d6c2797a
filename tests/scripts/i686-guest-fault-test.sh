#!/usr/bin/env bash
# Crashes the emulated 32-bit PC's kernel on purpose during a test run and
# checks what scripts/i686-guest/run-tests.sh makes of it: the PC stops at
# once, one line names the fault, and a fresh PC runs only the tests that had
# not ended; the test that had failed is not run again, so the run fails.
# Two boots of the PC, about two minutes. Also checks that a Windows program
# runs in the PC through the i686 wrapper. Prints how long each boot took.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "i686-guest-fault-test: $1" >&2
  failures=$((failures + 1))
}

# A build folder as run-tests.sh takes it, with CTest's tests in the order
# they run. The crash comes only in the PC that runs every test: the fresh
# one is handed the list of those left.
build=$tmp/build
mkdir -p "$build"
echo "CMAKE_TOOLCHAIN_FILE:FILEPATH=$root/cmake/mingw-i686.cmake" >"$build/CMakeCache.txt"
cat >"$build/CTestTestfile.cmake" <<EOF
add_test(Fault.PassesBefore sh -c "echo passed")
add_test(Fault.FailsBefore sh -c "echo failed; exit 1")
add_test(Fault.CrashesTheKernel sh -c "[ -e /job/only-tests ] || echo c >/proc/sysrq-trigger; echo no crash")
add_test(Fault.WineRunsThroughTheWrapper "$root/cmake/wine-run-i686.sh" cmd /c echo wine-ran)
set_tests_properties(Fault.WineRunsThroughTheWrapper PROPERTIES PASS_REGULAR_EXPRESSION wine-ran)
EOF

started=$SECONDS
start_time=$(date +%s)
status=0
"$root/scripts/i686-guest/run-tests.sh" "$build" >"$tmp/out" 2>"$tmp/err" || status=$?
echo "i686-guest-fault-test: both boots took $((SECONDS - started)) s; run-tests.sh said:"
cat "$tmp/err" "$tmp/out"
results=$build/Testing/i686-guest

[ "$status" = 1 ] || fail "run-tests.sh ended with $status, wanted 1 (a test failed before the fault)"
fault_lines=$(grep -c "kernel faulted" "$tmp/err" || true)
[ "$fault_lines" = 1 ] || fail "$fault_lines lines name a fault, wanted 1"
grep -q "^i686-guest: the emulated PC's kernel faulted: Kernel panic - not syncing: sysrq triggered crash; running the 2 tests that had not finished in a fresh PC$" "$tmp/err" ||
  fail "the fault was not named as wanted"
# How long the PC that faulted ran: from the start to its console's last
# write, and by the kernel's own clock at its last line.
first_boot=$(($(stat -c %Y "$results/console.log") - start_time))
kernel_clock=$(tr -d '\r' <"$results/console.log" | sed -n 's/^\[ *\([0-9]*\)\.[0-9]*\].*/\1/p' | tail -n 1)
echo "i686-guest-fault-test: the PC that faulted stopped ${first_boot} s after the run started, ${kernel_clock:-?} s after its kernel did"
fresh=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\(Passed\|\*\*\*[A-Za-z]*\).*/\1 \2/p' "$results/fresh-pc/job.log" | xargs)
[ "$fresh" = "Fault.CrashesTheKernel Passed Fault.WineRunsThroughTheWrapper Passed" ] ||
  fail "the fresh PC ran: '$fresh'"

((failures == 0)) || exit 1
echo "i686-guest-fault-test: passed"
