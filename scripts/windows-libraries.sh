#!/usr/bin/env bash
# Builds, for one Windows architecture, the static libraries that the Windows
# programs link and that Debian packages for Linux only: libarchive (archives
# read as folders of items) with the liblzma and bzip2 it decodes 7z, xz and
# bzip2 data with, and pugixml (DAT files). Each comes from Debian's own
# source package, of the version Debian's Linux package has, Debian's patches
# applied, and is built with the project's MinGW toolchain against Debian's
# MinGW zlib.
#
# The result (include/, lib/) is kept in a folder of the cache named after
# the architecture, the source versions and the build steps' code below, so
# that a later run for either preset, and for a fresh clone, costs nothing;
# the folder appears only once complete, and a newer one replaces the older
# ones of its architecture. The build's output goes to a log, shown when a
# step fails. scripts/install-deps.sh runs it for both architectures.
#   scripts/windows-libraries.sh i686|x86_64
# With --find, CMake's configure of a Windows preset runs it only to find the
# folder: it builds nothing, writes nothing and asks apt only what it knows,
# and fails when the folder is missing.
#   scripts/windows-libraries.sh --find i686|x86_64
# Prints the folder on its last line, the one looked for when --find fails.
set -euo pipefail
shopt -s inherit_errexit

find_only=false
if [ "${1:-}" = --find ]; then
  find_only=true
  shift
fi
arch=${1:?usage: $0 [--find] i686|x86_64}
case "$arch" in
  i686 | x86_64) ;;
  *) echo "usage: $0 [--find] i686|x86_64" >&2; exit 2 ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
toolchain=$here/../cmake/mingw-$arch.cmake
triplet=$arch-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quenlow/windows-libraries

# shellcheck source=scripts/debian-libraries.sh
. "$here/debian-libraries.sh"
label=windows-libraries
tools=(dpkg-source "$triplet-gcc-posix")
declare -A sources=([libarchive]=libarchive-dev [pugixml]=libpugixml-dev [xz-utils]=liblzma-dev [bzip2]=libbz2-dev)
debian_versions

# The build steps, in the staging prefix of a work folder. Their code, with
# the versions, names the cache folder: a change to either builds anew.
step() { echo "windows-libraries: $arch: $1 (at $((SECONDS - started)) s)" >&3; }
build() {
  # bzip2: its library is seven C files (its makefile builds for the host).
  step bzip2
  folder=$(unpack bzip2)
  for file in blocksort huffman crctable randtable compress decompress bzlib; do
    "$triplet-gcc-posix" -O2 -D_FILE_OFFSET_BITS=64 -c "$folder/$file.c" -o "$work/bzip2-$file.o"
  done
  "$triplet-ar" rcs "$staging/lib/libbz2.a" "$work"/bzip2-*.o
  cp "$folder/bzlib.h" "$staging/include/"

  # liblzma alone, without the xz programs.
  step liblzma
  folder=$(unpack xz-utils)
  configure "$folder" "$work/xz-build" -DENABLE_NLS=OFF
  cmake --build "$work/xz-build" --target liblzma
  cp "$work/xz-build/liblzma.a" "$staging/lib/"
  cp -r "$folder/src/liblzma/api/lzma" "$folder/src/liblzma/api/lzma.h" "$staging/include/"

  # libarchive: the reading library alone, with zlib, bzip2 and liblzma; no
  # programs, no encryption (it would import bcrypt.dll), no other libraries,
  # and no call that Windows 7, the oldest system the programs declare, lacks.
  step libarchive
  folder=$(unpack libarchive)
  configure "$folder" "$work/libarchive-build" \
    -DCMAKE_C_FLAGS="-DLZMA_API_STATIC" -DWINDOWS_VERSION=WIN7 \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_COVERAGE=OFF \
    -DENABLE_ZLIB=ON -DZLIB_INCLUDE_DIR="/usr/$triplet/include" -DZLIB_LIBRARY="/usr/$triplet/lib/libz.a" \
    -DENABLE_BZip2=ON -DBZIP2_INCLUDE_DIR="$staging/include" -DBZIP2_LIBRARIES="$staging/lib/libbz2.a" \
    -DENABLE_LZMA=ON -DLIBLZMA_INCLUDE_DIR="$staging/include" -DLIBLZMA_LIBRARY="$staging/lib/liblzma.a" \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LibGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF
  cmake --build "$work/libarchive-build" --target archive_static
  cp "$work/libarchive-build/libarchive/libarchive_static.a" "$staging/lib/libarchive.a"
  cp "$folder/libarchive/archive.h" "$folder/libarchive/archive_entry.h" "$staging/include/"

  # pugixml: one C++ file.
  step pugixml
  folder=$(unpack pugixml)
  "$triplet-g++-posix" -O2 -c "$folder/src/pugixml.cpp" -o "$work/pugixml.o"
  "$triplet-ar" rcs "$staging/lib/libpugixml.a" "$work/pugixml.o"
  cp "$folder/src/pugixml.hpp" "$folder/src/pugiconfig.hpp" "$staging/include/"
}

recipe=$({ declare -f unpack configure build; declare -p versions; } | sha256sum | cut -c1-12)
prefix=$cache/$arch-libarchive_${versions[libarchive]}-pugixml_${versions[pugixml]}-$recipe
find_or_build
