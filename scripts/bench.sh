#!/usr/bin/env bash
# Builds what the figures need and prints them: the load of one file and the
# console front end over 1,000 images against the floor (open, read, close),
# the console front end's start-up (--help) against rhash's, its --json over
# one dump, one TT dump, a folder of 50 and 200 dumps against rhash computing
# the same three hashes, on the processor's SHA instructions where it has
# them and again without them (named with the processor), each hash of the
# report on its own, its peak memory over a folder of 1,000 images, an audit
# of 2,000 images (half of them in zip archives) against rhash with its peak
# memory, the page in headless Chromium against the console program (the
# report of 50 dumps, the audit of the 2,000, the time until it is ready, its
# size), the size of the stripped Quenlow.exe that users get, and the
# start-up of the Windows program under Wine against a program that only
# shows a window, and that of the i686 program in the emulated 32-bit PC
# against the same programs built for i686.
# Benchmarks, not tests: nothing here fails on a time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target Quenlow minimal-window minimal-window-manifest minimal-window-controls startup-timer startup-stages wine-desktop-keeper >/dev/null
cmake --preset win64 >/dev/null
cmake --build --preset win64 --target Quenlow minimal-window minimal-window-manifest minimal-window-controls startup-timer startup-stages wine-desktop-keeper >/dev/null
cmake --preset release >/dev/null
cmake --build --preset release --target benchmarks
bench/audit-figures.sh build/release/cli/quenlow-cli "${QUENLOW_AUDIT_ROUNDS:-5}"
cmake --preset web >/dev/null
cmake --build --preset web >/dev/null
bench/page-figures.py build/web/quenlow.html build/release/cli/quenlow-cli build/release/bench/quenlow-benchmarks \
  "${QUENLOW_PAGE_ROUNDS:-5}"

echo "Start-up of the i686 program in the emulated 32-bit PC until the first window shows:"
scripts/i686-guest/startup-figures.sh build/win32 "${QUENLOW_I686_ROUNDS:-5}"
