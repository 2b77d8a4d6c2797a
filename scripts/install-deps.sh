#!/usr/bin/env bash
# Installs what building and testing Quenlow needs on Debian 12, and only
# what is missing, and builds the Windows libraries that Debian has no MinGW
# package of (scripts/windows-libraries.sh), which a Windows preset's
# configure then finds, and the web page's (scripts/web-libraries.sh).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest nlohmann-json3-dev libcli11-dev libbenchmark-dev librhash-dev libboost-dev zlib1g-dev rhash
  # CRC-32 on Linux, with the processor's carry-less multiplication.
  libdeflate-dev
  # The audit's benchmark: its collection made by Python, its peak memory by time;
  # the documents' examples and links, checked by Python.
  python3 time
  clang-14 libclang-rt-14-dev valgrind
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 libz-mingw-w64-dev binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  wine64 xvfb x11-utils icoutils imagemagick file
  # The packages: the Debian package's library dependencies and its check
  # against Debian's policy.
  dpkg-dev lintian
  # DAT files: the XML library, and xmllint to check the DATs the program
  # writes against the Logiqx DTD.
  libpugixml-dev libxml2-utils
  # Archives read as folders of items.
  libarchive-dev
  # The web page: Debian's emscripten, and headless Chromium driven by
  # Selenium for its tests.
  emscripten chromium chromium-driver python3-selenium
)

# With their recommended companions: Wine needs its fonts and X libraries to
# draw the windows.
"$(dirname "$0")/install-packages.sh" "${packages[@]}"
for arch in i686 x86_64; do
  "$(dirname "$0")/windows-libraries.sh" "$arch" >/dev/null
done
"$(dirname "$0")/web-libraries.sh" >/dev/null
