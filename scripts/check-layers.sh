#!/usr/bin/env bash
# Checks that the program's layers depend one way only: app -> ui -> win32 ->
# inspect, and inside the core compare -> workbench -> dump -> header -> system,
# dat -> dump, collection -> dump, frontends -> dump, and audit above
# workbench, dat, collection and frontends. A file of a layer may include its own
# layer's headers and those of the layers below it, never one above. Only the
# core's platform files (named ...Posix, ...Win32, or after the system library
# they wrap) include the operating system's headers.
# Prints each offending include and fails when there is any.
set -euo pipefail
cd "$(dirname "$0")/.."

# layer: the folders it must not include from
declare -A above=(
  [inspect/system]="inspect/audit inspect/frontends inspect/header inspect/dump inspect/dat inspect/collection inspect/workbench inspect/compare win32 ui app cli"
  [inspect/header]="inspect/audit inspect/frontends inspect/dump inspect/dat inspect/collection inspect/workbench inspect/compare win32 ui app cli"
  [inspect/dump]="inspect/audit inspect/frontends inspect/dat inspect/collection inspect/workbench inspect/compare win32 ui app cli"
  [inspect/frontends]="inspect/audit inspect/dat inspect/collection inspect/workbench inspect/compare win32 ui app cli"
  [inspect/dat]="inspect/audit inspect/collection inspect/workbench inspect/compare win32 ui app cli"
  [inspect/collection]="inspect/audit inspect/dat inspect/workbench inspect/compare win32 ui app cli"
  [inspect/workbench]="inspect/audit inspect/dat inspect/collection inspect/compare win32 ui app cli"
  [inspect/compare]="inspect/audit win32 ui app cli"
  [inspect/audit]="inspect/compare win32 ui app cli"
  [win32]="ui app cli"
  [ui]="app cli"
  [cli]="win32 ui app"
)

failures=0
fail() {
  echo "check-layers: $1" >&2
  failures=$((failures + 1))
}

include='^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]'
for layer in "${!above[@]}"; do
  for folder in ${above[$layer]}; do
    while IFS= read -r hit; do
      fail "$hit includes from $folder/, a layer above $layer/"
    done < <(grep -rnE "$include$folder/" "$layer" || true)
  done
done

# The operating system's headers, and the system libraries the core wraps.
system_headers='(windows|bcrypt|rhash|unistd|fcntl|dirent|dlfcn|sys/[a-z_]+|openssl/[a-z_]+)\.h>'
while IFS= read -r hit; do
  case "${hit%%:*}" in
    *Posix.cpp | *Win32.cpp | */DigestsBCrypt.cpp | */DigestsRhash.cpp) ;;
    *) fail "$hit includes a system header outside the core's platform files" ;;
  esac
done < <(grep -rnE "$include$system_headers" inspect || true)

if ((failures)); then
  echo "check-layers: $failures include(s) against the layers' order" >&2
  exit 1
fi
echo "check-layers: every layer includes only from its own and those below; only platform files include system headers"
