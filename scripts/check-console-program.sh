#!/usr/bin/env bash
# Checks a built quenlow-cli.exe without running it: the machine, the console
# subsystem, that it imports only the system's own DLLs and no entry point
# that Windows 7, the oldest system the programs declare, lacks, and its
# manifest.
#   scripts/check-console-program.sh i686|x86-64 PATH/quenlow-cli.exe
set -euo pipefail
machine=$1
program=$2
failures=0
fail() { echo "check-console-program: $program: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/program-checks.sh"

case "$machine" in
  i686) want_file="PE32 executable (console) Intel 80386"; objdump=i686-w64-mingw32-objdump ;;
  x86-64) want_file="PE32+ executable (console) x86-64"; objdump=x86_64-w64-mingw32-objdump ;;
  *) echo "usage: $0 i686|x86-64 PROGRAM" >&2; exit 2 ;;
esac
[ -f "$program" ] || { echo "check-console-program: no file $program" >&2; exit 1; }

file -b "$program" | grep -qF "$want_file" || fail "file says '$(file -b "$program")', not '$want_file'"
headers=$("$objdump" -p "$program" 2>&1 || true)
grep -qE "^Subsystem[[:space:]]+0+3[[:space:]]" <<<"$headers" || fail "subsystem is not 3 (Windows console)"

check_imports "$headers" "kernel32.dll msvcrt.dll advapi32.dll"

# Its own manifest: the systems both programs declare, long paths.
manifest=$(wrestool -x --raw --type=24 --name=1 "$program" 2>/dev/null || true)
[ -n "$manifest" ] || fail "no manifest as resource 1 of type 24"
grep -qE '<longPathAware[^>]*>[[:space:]]*true[[:space:]]*</longPathAware>' <<<"$manifest" || fail "manifest lacks longPathAware"
grep -q 'requestedExecutionLevel level="asInvoker"' <<<"$manifest" || fail "manifest lacks execution level asInvoker"
check_declared_systems "$manifest"

if ((failures)); then
  echo "check-console-program: $program: $failures check(s) failed" >&2
  exit 1
fi
echo "check-console-program: $program: $machine console program, system DLLs only ($(tr '\n' ' ' <<<"$imports")), $(wc -l <<<"$names") entry points, none newer than Windows 7, manifest with long paths"
