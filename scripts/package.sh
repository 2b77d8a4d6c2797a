#!/usr/bin/env bash
# Builds the release configurations and makes the packages people install,
# under build/packages/: a zip for Windows (the i686 programs users get, the
# readme and the licence) and a Debian package of quenlow-cli for amd64.
# Prints each package's path on its own line at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target Quenlow quenlow-cli >&2
cmake --preset release >/dev/null
cmake --build --preset release --target quenlow-cli quenlow-cli-manual >&2

mkdir -p build/packages
made=()
for build in win32 release; do
  log=$(cpack --config "build/$build/CPackConfig.cmake")
  echo "$log" >&2
  # CPack names each package it made on a line of its own.
  while read -r package; do made+=("$package"); done < <(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$log")
done
[ "${#made[@]}" -eq 2 ] || { echo "package: expected 2 packages, CPack made ${#made[@]}" >&2; exit 1; }
printf '%s\n' "${made[@]}"
