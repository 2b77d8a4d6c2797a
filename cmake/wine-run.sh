#!/bin/sh
# Runs a Windows program of the x86-64 build under 64-bit Wine, in the
# build's own prefix (scripts/wine-env.sh prepares it and the display).
exec /usr/lib/wine/wine64 "$@"
