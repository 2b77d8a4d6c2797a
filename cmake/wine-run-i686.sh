#!/bin/sh
# Runs a Windows program of the i686 build under 32-bit Wine. Only the
# emulated 32-bit PC has one (scripts/i686-guest/run-tests.sh runs CTest
# there); this machine cannot run 32-bit code.
exec wine "$@"
