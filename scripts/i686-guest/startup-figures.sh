#!/usr/bin/env bash
# Times the start-up of the i686 program users get, in the emulated 32-bit PC,
# against the smallest i686 program that shows a window (and that program
# with Quenlow's manifest, and with the common controls too): the i686
# build's own start-up timer prints each program's median over ROUNDS rounds
# and its ratio to the smallest one, then each stage of Quenlow's start-up.
#   scripts/i686-guest/startup-figures.sh BUILD-FOLDER [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
rounds=${2:-10}

guest=$("$here/build.sh" | tail -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/job"
cp "$build/app/Quenlow.exe" "$build/bench/startup-timer.exe" "$build/bench/minimal-window.exe" \
  "$build/bench/minimal-window-manifest.exe" "$build/bench/minimal-window-controls.exe" \
  "$build/bench/startup-stages.exe" \
  "$build/tests/support/wine-desktop-keeper.exe" "$work/job/"
cp "$here/startup-job.sh" "$work/job/job.sh"
echo "$rounds" >"$work/job/rounds"
"$here/boot.sh" "$guest" "$work/job" "$work/results" 1200 >&2
cat "$work/results/startup.txt"
