#!/usr/bin/env bash
# Checks a built Quenlow.exe without running it: the machine and subsystem,
# that it imports only the system's own DLLs and nothing Windows 7 lacks, the
# manifest embedded as resource 1 of type 24 with the systems both programs
# declare, the version resource and the icon with its sizes. Fails loudly.
#   scripts/check-program-file.sh i686|x86-64 PATH/Quenlow.exe
set -euo pipefail
machine=$1
program=$2
failures=0
fail() { echo "check-program-file: $program: $*" >&2; failures=$((failures + 1)); }
. "$(dirname "$0")/program-checks.sh"

case "$machine" in
  i686) want_file="PE32 executable (GUI) Intel 80386"; want_magic=010b; objdump=i686-w64-mingw32-objdump ;;
  x86-64) want_file="PE32+ executable (GUI) x86-64"; want_magic=020b; objdump=x86_64-w64-mingw32-objdump ;;
  *) echo "usage: $0 i686|x86-64 PROGRAM" >&2; exit 2 ;;
esac
[ -f "$program" ] || { echo "check-program-file: no file $program" >&2; exit 1; }
# The version the build gives the program: project()'s in CMakeLists.txt.
project_version=$(sed -n 's/^project(Quenlow VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
[ -n "$project_version" ] || { echo "check-program-file: no project version in CMakeLists.txt" >&2; exit 1; }

file -b "$program" | grep -qF "$want_file" || fail "file says '$(file -b "$program")', not '$want_file'"
headers=$("$objdump" -p "$program" 2>&1 || true)
grep -qE "^Magic[[:space:]]+$want_magic" <<<"$headers" || fail "optional header magic is not $want_magic"
grep -qE "^Subsystem[[:space:]]+0+2[[:space:]]" <<<"$headers" || fail "subsystem is not 2 (Windows GUI)"

# bcrypt.dll is not among them: loaded at the first digest, it costs the
# start-up nothing.
check_imports "$headers" "kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll advapi32.dll shell32.dll msvcrt.dll"

manifest=$(wrestool -x --raw --type=24 --name=1 "$program" 2>/dev/null || true)
[ -n "$manifest" ] || fail "no manifest as resource 1 of type 24"
check_manifest() { grep -qE "$1" <<<"$manifest" || fail "manifest lacks $2"; }
check_manifest '<dpiAwareness[^>]*>[[:space:]]*PerMonitorV2, PerMonitor[[:space:]]*</dpiAwareness>' "per-monitor v2 awareness with per-monitor after it"
check_manifest '<dpiAware[^>]*>[[:space:]]*true/pm[[:space:]]*</dpiAware>' "per-monitor awareness for older systems"
check_manifest 'name="Microsoft.Windows.Common-Controls"[^>]*version="6\.0\.0\.0"' "common controls 6.0"
check_manifest 'requestedExecutionLevel level="asInvoker"' "execution level asInvoker"
check_declared_systems "$manifest"
[ "$(wrestool -l --type=24 "$program" | wc -l)" -eq 1 ] || fail "more than one manifest"

version=$(wrestool -x --raw --type=16 "$program" 2>/dev/null | strings -el || true)
grep -qx "Quenlow" <<<"$version" || fail "version resource lacks the product name Quenlow"
grep -qxF "$project_version" <<<"$version" || fail "version resource lacks $project_version"

# The icon: a group of square pictures.
icon=$(mktemp)
trap 'rm -f "$icon"' EXIT
wrestool -x --type=14 "$program" >"$icon" 2>/dev/null || true
sizes=$(icotool -l "$icon" 2>/dev/null | sed -n 's/.*--width=\([0-9]*\) --height=\([0-9]*\).*/\1 \2/p')
[ -n "$sizes" ] || fail "no icon"
while read -r width height; do
  [ -z "$width" ] || [ "$width" = "$height" ] || fail "icon picture $width x $height is not square"
done <<<"$sizes"
# One for each size the system asks for at 96 to 192 DPI, small and large.
for size in 16 20 24 32 40 48 64; do
  grep -qx "$size $size" <<<"$sizes" || fail "icon lacks a picture of $size x $size"
done

if ((failures)); then
  echo "check-program-file: $program: $failures check(s) failed" >&2
  exit 1
fi
echo "check-program-file: $program: $machine GUI program, system DLLs only ($(tr '\n' ' ' <<<"$imports")), manifest, version $project_version, icon $(tr '\n' ',' <<<"$sizes" | sed 's/ /x/g; s/,$//')"
