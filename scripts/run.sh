#!/usr/bin/env bash
# Builds the console front end and shows the details of the ROM images named
# on the command line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake --preset native -S "$root" >/dev/null
cmake --build --preset native --target quenlow-cli >/dev/null
exec "$root/build/native/cli/quenlow-cli" "$@"
