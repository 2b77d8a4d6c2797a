#!/usr/bin/env bash
# Installs the host's tools for the emulated 32-bit PC that runs the i686
# program's tests: the PC itself (qemu-system-i386), what builds its disk from
# Debian's i386 packages (mmdebstrap, with qemu-user to run their install
# scripts) and what makes its small start-up image. Only what is missing.
set -euo pipefail

packages=(qemu-system-x86 qemu-user-static mmdebstrap arch-test kmod e2fsprogs cpio xz-utils)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
