#!/usr/bin/env bash
# Builds Quenlow and starts it. On Linux the x86-64 build runs under 64-bit
# Wine (the i686 program that users get needs a 32-bit Wine, which this kind
# of machine cannot run), on the desktop display named by $DISPLAY.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no desktop display (\$DISPLAY is empty). Quenlow is a Windows GUI program and runs under Wine" >&2
  echo "run: only with a display: start this from a desktop session, or give it one, e.g. xvfb-run $0." >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
cmake --preset win64 -S "$root" >/dev/null
cmake --build --preset win64 --target Quenlow >/dev/null

export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix}
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run: preparing the Wine prefix $WINEPREFIX (once, about 10 s)" >&2
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1 || true
fi
exec "$wine" "$root/build/win64/app/Quenlow.exe"
