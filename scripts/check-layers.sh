#!/usr/bin/env bash
# Checks that the program's layers depend one way only: app -> ui -> win32 ->
# inspect. A file of a layer may include its own layer's headers and those of
# the layers below it, never one above. Prints each offending include and
# fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

# layer: the folders it must not include from
declare -A above=(
  [inspect]="win32 ui app cli"
  [win32]="ui app cli"
  [ui]="app cli"
  [cli]="win32 ui app"
)

failures=0
for layer in "${!above[@]}"; do
  for folder in ${above[$layer]}; do
    while IFS= read -r hit; do
      echo "check-layers: $hit includes from $folder/, a layer above $layer/" >&2
      failures=$((failures + 1))
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]$folder/" "$layer" || true)
  done
done
if ((failures)); then
  echo "check-layers: $failures include(s) against the layers' order" >&2
  exit 1
fi
echo "check-layers: inspect/, cli/, win32/, ui/ include only from their own layer and those below"
