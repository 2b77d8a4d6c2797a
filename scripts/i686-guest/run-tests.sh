#!/usr/bin/env bash
# Runs the i686 build's Windows tests, the same CTest tests that the x86-64
# build runs under Wine on this machine, inside the emulated 32-bit PC, and
# prints CTest's report test by test, the Wine and kernel it ran on, the tests
# that did not finish, and CTest's summary line. Builds the PC first if the
# cache has none. What the PC gives back (CTest's whole log, its console)
# stays in BUILD-FOLDER/Testing/i686-guest. Should the PC's kernel fault, one
# line names the fault and a fresh PC runs the tests that had not finished;
# a test that ended, passed or failed, does not run again. Fails when a test
# fails or does not finish, the PC does not finish within the time-out, or
# the kernel faults a second time.
#   scripts/i686-guest/run-tests.sh BUILD-FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)

toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
emulators=$(dirname "$toolchain")
guest=$("$here/build.sh" | tail -n 1)
results=$build/Testing/i686-guest
rm -rf "$results"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The build tree at its path on this machine (programs, CTest files, the
# tests' fixtures with their times and their links, such as a link back up)
# without what only the build uses, and the wrapper CTest starts the
# programs through.
mkdir -p "$work/job"
(cd / && find "${build#/}" \( -name CMakeFiles -o -name googletest -o -name third_party -o -name Testing \) -prune -o \
  \( -type f ! -name '*.obj' ! -name '*.a' ! -name '*.ninja' ! -name '.ninja_*' ! -name CMakeCache.txt -o -type l \) -print |
  tar -cf "$work/job/tree.tar" -T - "${emulators#/}/wine-run-i686.sh" "${emulators#/}/wine-run.sh")
echo "$build" >"$work/job/build-folder"
cp "$here/tests-job.sh" "$work/job/job.sh"

# CTest's line for each test that ended, from the PC's log or console:
# "3/40 Test  #3: Name ......   Passed    1.20 sec".
ctest_lines() { tr -d '\r' <"$1" | grep -a -o -E '[0-9]+/[0-9]+ Test +#[0-9]+: .*' || true; }
names() { sed 's/^[^:]*: \([^ ]*\) .*/\1/'; }
# Boots a PC with the job; its results go to FOLDER. Returns 3 when its
# kernel faulted.
run_job() {
  local status=0
  "$here/boot.sh" "$guest" "$work/job" "$1" 1800 || status=$?
  ((status == 0 || status == 3)) ||
    { echo "i686-guest: the PC's whole console is in $1/console.log" >&2; exit 1; }
  return "$status"
}

started=$SECONDS
# The results of the boot that ran the job to its end (none when the kernel
# faulted after every test had ended), and the tests the job had to run.
last=$results
listed=$results/tests-listed
# CTest's lines of the tests that ended before a kernel fault.
before_fault=$work/before-fault
: >"$before_fault"
if ! run_job "$results"; then
  fault=$(cat "$results/kernel-fault")
  ctest_lines "$results/console.log" >"$before_fault"
  sed -n 's/\r$//; s/^.*tests-job: listed //p' "$results/console.log" >"$work/listed"
  last=$results/fresh-pc
  listed=$last/tests-listed
  if [ -s "$work/listed" ] && [ -s "$before_fault" ]; then
    names <"$before_fault" | grep -vxF -f - "$work/listed" >"$work/job/only-tests" || true
    next="the $(wc -l <"$work/job/only-tests") tests that had not finished"
    listed=$work/listed
  else
    # The fault came before the tests were listed or any had ended.
    next="all the tests"
  fi
  if [ -f "$work/job/only-tests" ] && [ ! -s "$work/job/only-tests" ]; then
    echo "i686-guest: the emulated PC's kernel faulted: $fault; every test had ended" >&2
    last=""
  else
    echo "i686-guest: the emulated PC's kernel faulted: $fault; running $next in a fresh PC" >&2
    run_job "$last" || {
      echo "i686-guest: the emulated PC's kernel faulted again: $(cat "$last/kernel-fault"); the i686 tests fail" >&2
      exit 1
    }
  fi
fi
echo "i686-guest: boot, tests and shutdown took $((SECONDS - started)) s" >&2
if [ -s "$before_fault" ]; then
  echo "i686 tests that ended before the kernel fault:"
  cat "$before_fault"
fi
status=0
if [ -n "$last" ]; then
  [ -s "$before_fault" ] && echo "i686 tests in a fresh PC:"
  cat "$last/job.log"
  echo "i686 tests ran on $(cat "$last/wine-version" 2>/dev/null), Linux $(cat "$last/kernel" 2>/dev/null), Debian $(cat "$guest/suite")"
  status=$(cat "$last/ctest-status" 2>/dev/null || echo "no status")
fi
# Those that ended, other than one CTest stopped at the time limit.
{ cat "$before_fault"; [ -z "$last" ] || ctest_lines "$last/job.log"; } | sed '/\*\*\*Timeout/d' | names >"$work/finished"
mapfile -t unfinished < <(grep -vxF -f "$work/finished" "$listed" 2>/dev/null)
if ((${#unfinished[@]})); then
  echo "i686 tests that did not finish (stopped at the time limit, or never started):"
  printf '  %s\n' "${unfinished[@]}"
fi
# CTest's summary line last, as the other sections end.
[ -z "$last" ] || grep -E '^[0-9]+% tests passed' "$last/job.log" | tail -n 1 || true
failed_before=$(grep -c -v -E '   Passed |\*\*\*Skipped ' "$before_fault" || true)
if [ "$status" != 0 ] || ((${#unfinished[@]})) || ((failed_before)); then
  before=""
  ((failed_before == 0)) || before=", and $failed_before tests failed before the kernel fault"
  echo "i686 tests in the emulated PC: CTest ended with $status$before; its whole log is in $results" >&2
  exit 1
fi
