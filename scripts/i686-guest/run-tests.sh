#!/usr/bin/env bash
# Runs the i686 build's Windows tests, the same CTest tests that the x86-64
# build runs under Wine on this machine, inside the emulated 32-bit PC, and
# prints CTest's report test by test, the Wine and kernel it ran on, the tests
# that did not finish, and CTest's summary line. Builds the PC first if the
# cache has none. What the PC gives back (CTest's whole log, its console)
# stays in BUILD-FOLDER/Testing/i686-guest. Fails when a test fails or does
# not finish, or the PC does not finish within the time-out.
#   scripts/i686-guest/run-tests.sh BUILD-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)

toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
emulator=$(dirname "$toolchain")/wine-run-i686.sh
guest=$("$here/build.sh" | tail -n 1)
results=$build/Testing/i686-guest
rm -rf "$results"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The build tree at its path on this machine (programs, CTest files, the
# tests' fixtures with their times) without what only the build uses, and the
# wrapper CTest starts the programs through.
mkdir -p "$work/job"
(cd / && find "${build#/}" \( -name CMakeFiles -o -name googletest -o -name third_party -o -name Testing \) -prune -o \
  -type f ! -name '*.obj' ! -name '*.a' ! -name '*.ninja' ! -name '.ninja_*' ! -name CMakeCache.txt -print |
  tar -cf "$work/job/tree.tar" -T - "${emulator#/}")
echo "$build" >"$work/job/build-folder"
cp "$here/tests-job.sh" "$work/job/job.sh"

started=$SECONDS
"$here/boot.sh" "$guest" "$work/job" "$results" 1800 ||
  { echo "i686-guest: the PC's whole console is in $results/console.log" >&2; exit 1; }
echo "i686-guest: boot, tests and shutdown took $((SECONDS - started)) s" >&2
cat "$results/job.log"
echo "i686 tests ran on $(cat "$results/wine-version" 2>/dev/null), Linux $(cat "$results/kernel" 2>/dev/null), Debian $(cat "$guest/suite")"
# CTest's line for each test that ended, other than one it stopped at the
# time limit: "3/40 Test  #3: Name ......   Passed    1.20 sec".
sed -n '/\*\*\*Timeout/d; s/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*/\1/p' "$results/job.log" >"$work/finished"
mapfile -t unfinished < <(grep -vxF -f "$work/finished" "$results/tests-listed" 2>/dev/null)
if ((${#unfinished[@]})); then
  echo "i686 tests that did not finish (stopped at the time limit, or never started):"
  printf '  %s\n' "${unfinished[@]}"
fi
# CTest's summary line last, as the other sections end.
grep -E '^[0-9]+% tests passed' "$results/job.log" | tail -n 1 || true
status=$(cat "$results/ctest-status" 2>/dev/null || echo "no status")
if [ "$status" != 0 ] || ((${#unfinished[@]})); then
  echo "i686 tests in the emulated PC: CTest ended with $status; its whole log is in $results" >&2
  exit 1
fi
