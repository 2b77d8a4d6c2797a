#!/usr/bin/env bash
# Builds the release configurations and makes the packages people install,
# under build/packages/: a zip for Windows (the i686 programs users get, the
# readme, the licence and the page), a Debian package of quenlow-cli for
# amd64 (with the page) and the page on its own, quenlow-VERSION.html, for a
# static host or a machine with only a browser. Each has a .sha256 beside it.
# Prints each package's path on its own line at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >&2
# The page first: both packages carry it.
cmake --preset web >/dev/null
cmake --build --preset web >&2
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
version=$(sed -n 's/^project(Quenlow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
page=quenlow-$version.html
# Written beside and then renamed, so that no half-copied page is left under
# the package's name; its checksum file in the form CPack writes.
cp build/web/quenlow.html "build/packages/$page.part"
mv "build/packages/$page.part" "build/packages/$page"
(cd build/packages && sha256sum "$page" >"$page.sha256.part" && mv "$page.sha256.part" "$page.sha256")
made+=("$PWD/build/packages/$page")
printf '%s\n' "${made[@]}"
