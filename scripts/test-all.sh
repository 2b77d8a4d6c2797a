#!/usr/bin/env bash
# Installs what is missing, builds every configuration (Linux with sanitizers,
# the web page, Windows i686 and x86-64) and runs every test: the page's in
# headless Chromium, the Windows tests of the x86-64 build under Wine here,
# those of the i686 build in an emulated 32-bit PC. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

echo "== Linux: core, console front end, tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native -j "$jobs"

echo "== The web page: the console program's commands in WebAssembly, in headless Chromium against the Linux build"
cmake --preset web >/dev/null
cmake --build --preset web
ctest --preset web

echo "== Linux, optimized without sanitizers: the tests again, memcheck over the console front end"
cmake --preset release >/dev/null
cmake --build --preset release
ctest --preset release -j "$jobs"

echo "== Linux, clang with libFuzzer: each fuzzer over a fixed number of inputs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz -j "$jobs"

echo "== Windows x86-64: tests under Wine"
cmake --preset win64 >/dev/null
cmake --build --preset win64
scripts/check-program-file.sh x86-64 build/win64/app/Quenlow.exe
scripts/check-console-program.sh x86-64 build/win64/cli/quenlow-cli.exe
# Wine now and then fails to start a process at all: cmake/wine-run.sh, which
# CTest starts each test through, starts such a one once more. Any test that
# fails fails the run: no test runs again.
tests/scripts/wine-run-test.sh
scripts/with-wine.sh ctest --preset win64

echo "== Windows i686: the program users get, and its tests"
cmake --preset win32 >/dev/null
cmake --build --preset win32
scripts/check-program-file.sh i686 build/win32/app/Quenlow.exe
scripts/check-console-program.sh i686 build/win32/cli/quenlow-cli.exe

echo "== Windows i686 in an emulated 32-bit PC"
scripts/i686-guest/run-tests.sh build/win32
# A kernel fault in the PC, brought about on purpose: the PC stops at once and
# a fresh one runs the tests that had not ended.
tests/scripts/i686-guest-fault-test.sh

echo "== Packages: the Windows zip, the Debian package and the page, made and checked"
packages=$(scripts/package.sh)
# shellcheck disable=SC2086 # one path a line, none with spaces
scripts/check-packages.sh $packages
# The check itself refuses a package whose page is missing or differs.
# shellcheck disable=SC2086
tests/scripts/check-packages-test.sh $packages

echo "== All tests passed"
