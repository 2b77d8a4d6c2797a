#!/usr/bin/env bash
# Installs the host's tools for the emulated 32-bit PC that runs the i686
# program's tests: the PC itself (qemu-system-i386), what builds its disk from
# Debian's i386 packages (mmdebstrap, with qemu-user to run their install
# scripts) and what makes its small start-up image. Only what is missing.
set -euo pipefail

packages=(qemu-system-x86 qemu-user-static mmdebstrap arch-test kmod e2fsprogs cpio xz-utils)

"$(dirname "$0")/../install-packages.sh" --no-install-recommends "${packages[@]}"
