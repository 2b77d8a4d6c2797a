#!/usr/bin/env bash
# Runs a Windows program of the x86-64 build under 64-bit Wine, in the
# build's own prefix (scripts/with-wine.sh prepares it and the display).
# QUENLOW_WINE names another Wine loader: wine-run-i686.sh's 32-bit one, or a
# stand-in for the scripts' own tests.
#
# Wine now and then fails to start a process at all. A program that Wine
# could not start (a DLL it needs failed to load or to start) never ran:
# nothing is written, and Wine ends the process with STATUS_DLL_INIT_FAILED
# (0xC0000142), exit status 66 here, its low byte. Only such a start is tried
# once more. Any other failure, and a second failed start, is the program's
# result as it stands, with its output.
set -uo pipefail
wine=${QUENLOW_WINE:-/usr/lib/wine/wine64}
start_failure=66

# The program's output goes on to the caller as it comes, stdout and stderr
# apart (test discovery reads stdout alone), and into files that tell
# afterwards whether it wrote anything.
seen=$(mktemp -d)
trap 'rm -rf "$seen"' EXIT
run() {
  rm -f "$seen"/*
  mkfifo "$seen/out-pipe" "$seen/err-pipe"
  tee "$seen/out" <"$seen/out-pipe" &
  local out_copy=$!
  tee "$seen/err" <"$seen/err-pipe" >&2 &
  local err_copy=$!
  "$wine" "$@" >"$seen/out-pipe" 2>"$seen/err-pipe"
  local status=$?
  # The copies end once everything the program started has closed the pipes.
  wait "$out_copy" "$err_copy"
  return "$status"
}

silent() { [ ! -s "$seen/out" ] && [ ! -s "$seen/err" ]; }
run "$@"
status=$?
if [ "$status" = "$start_failure" ] && silent; then
  echo "wine-run: Wine did not start the program (exit status $status, no output); starting it once more" >&2
  run "$@"
  status=$?
fi
# Otherwise the log of a program that failed without a word would be empty.
if [ "$status" != 0 ] && silent; then
  echo "wine-run: the program wrote nothing and ended with exit status $status" >&2
fi
exit "$status"
