#!/usr/bin/env bash
# Runs the i686 build's Windows tests, the same CTest tests that the x86-64
# build runs under Wine on this machine, inside the emulated 32-bit PC, and
# prints CTest's report test by test with its summary line. Builds the PC
# first if the cache has none. Fails when a test fails or the PC does not
# finish within the time-out.
#   scripts/i686-guest/run-tests.sh BUILD-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)

toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
emulator=$(dirname "$toolchain")/wine-run-i686.sh
guest=$("$here/build.sh")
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
"$here/boot.sh" "$guest" "$work/job" "$work/results" 1800
echo "i686-guest: boot, tests and shutdown took $((SECONDS - started)) s" >&2
cat "$work/results/job.log"
# CTest's summary line last, as the other sections end.
grep -E '^[0-9]+% tests passed' "$work/results/job.log" | tail -n 1
status=$(cat "$work/results/ctest-status" 2>/dev/null || echo "no status")
[ "$status" = 0 ] || { echo "i686 tests in the emulated PC: CTest ended with $status" >&2; exit 1; }
