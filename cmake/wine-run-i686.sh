#!/bin/sh
# Runs a Windows program of the i686 build under 32-bit Wine, as wine-run.sh
# runs the x86-64 build's (a start that Wine failed is tried once more). Only
# the emulated 32-bit PC has one (scripts/i686-guest/run-tests.sh runs CTest
# there); this machine cannot run 32-bit code.
QUENLOW_WINE=${QUENLOW_WINE:-wine} exec "$(dirname "$0")/wine-run.sh" "$@"
