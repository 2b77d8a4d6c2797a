#!/usr/bin/env bash
# Builds, for the web page (WebAssembly, with Debian's emscripten), the static
# libraries the console program's commands link: zlib (CRC-32), libmd (MD5
# and SHA-1), libarchive (archives read as folders of items) with the
# liblzma and bzip2 it decodes 7z, xz and bzip2 data with, and pugixml (DAT
# files). Emscripten's own ports download their sources from the internet;
# these come from Debian's source packages instead, of the versions Debian's
# Linux packages have, Debian's patches applied, as scripts/windows-libraries.sh
# builds the Windows ones (scripts/debian-libraries.sh holds the steps both
# take).
#
# The result (include/, lib/) is kept in a folder of the cache named after
# the source versions and the build steps' code below, built once; the web
# preset's configure only finds it. scripts/install-deps.sh runs it.
#   scripts/web-libraries.sh
# With --find, CMake's configure of the web preset runs it only to find the
# folder: it builds nothing, writes nothing, and fails when the folder is
# missing.
#   scripts/web-libraries.sh --find
# Prints the folder on its last line, the one looked for when --find fails.
set -euo pipefail
shopt -s inherit_errexit

find_only=false
if [ "${1:-}" = --find ]; then
  find_only=true
  shift
fi
[ $# = 0 ] || { echo "usage: $0 [--find]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
arch=wasm32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quenlow/web-libraries
toolchain=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
# Debian's emcc runs its JavaScript tools with whichever Node.js comes first
# on the PATH; they find their modules (acorn) only in Debian's folder.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# shellcheck source=scripts/debian-libraries.sh
. "$here/debian-libraries.sh"
label=web-libraries
tools=(dpkg-source emcc emar)
declare -A sources=([zlib]=zlib1g-dev [libmd]=libmd-dev [libarchive]=libarchive-dev [pugixml]=libpugixml-dev
  [xz-utils]=liblzma-dev [bzip2]=libbz2-dev)
debian_versions

# The build steps, in the staging prefix of a work folder. Their code, with
# the versions, names the cache folder: a change to either builds anew.
compile() { # LIBRARY FOLDER FILE...: each C or C++ file of FOLDER compiled, the objects archived as lib/libLIBRARY.a
  local library=$1 folder=$2 file compiler
  shift 2
  for file in "$@"; do
    compiler=emcc
    [[ $file == *.cpp ]] && compiler="em++ -fexceptions"
    $compiler -O2 -DNDEBUG "${flags[@]}" -c "$folder/$file" -o "$work/$library-${file//\//-}.o"
  done
  emar rcs "$staging/lib/lib$library.a" "$work/$library"-*.o
}
step() { echo "web-libraries: $1 (at $((SECONDS - started)) s)" >&3; }
build() {
  local flags=()
  # WebAssembly is little-endian: CMake's own test cannot read that from a
  # WebAssembly object.
  local little_endian=(-DCMAKE_C_BYTE_ORDER=LITTLE_ENDIAN)
  # zlib without its gzip file functions, which nothing here calls.
  step zlib
  folder=$(unpack zlib)
  compile z "$folder" adler32.c crc32.c deflate.c infback.c inffast.c inflate.c inftrees.c trees.c zutil.c \
    compress.c uncompr.c
  cp "$folder/zlib.h" "$folder/zconf.h" "$staging/include/"

  # libmd's MD5 and SHA-1 alone: two C files that need nothing of its
  # configure (an empty config.h). The archive these machines build from
  # serves no source files of librhash, the Linux build's digest library.
  step libmd
  folder=$(unpack libmd)
  : >"$work/config.h"
  flags=(-I"$folder/include" -I"$work")
  compile md "$folder/src" md5.c sha1.c
  flags=()
  cp "$folder/include/md5.h" "$folder/include/sha1.h" "$staging/include/"

  # bzip2: its library is seven C files.
  step bzip2
  folder=$(unpack bzip2)
  flags=(-D_FILE_OFFSET_BITS=64)
  compile bz2 "$folder" blocksort.c huffman.c crctable.c randtable.c compress.c decompress.c bzlib.c
  flags=()
  cp "$folder/bzlib.h" "$staging/include/"

  # liblzma alone, single-threaded: a page has no threads.
  step liblzma
  folder=$(unpack xz-utils)
  # The links to the xz program are not made.
  configure "$folder" "$work/xz-build" "${little_endian[@]}" -DENABLE_NLS=OFF -DENABLE_THREADS=OFF \
    -DCREATE_XZ_SYMLINKS=OFF -DCREATE_LZMA_SYMLINKS=OFF
  cmake --build "$work/xz-build" --target liblzma -j4
  cp "$work/xz-build/liblzma.a" "$staging/lib/"
  cp -r "$folder/src/liblzma/api/lzma" "$folder/src/liblzma/api/lzma.h" "$staging/include/"

  # libarchive: the reading library alone, with zlib, bzip2 and liblzma, as
  # the Windows build has it.
  step libarchive
  folder=$(unpack libarchive)
  # emscripten builds the shared library as a static one too: the static
  # library keeps a name of its own, as on Windows.
  sed -i 's/^ *SET_TARGET_PROPERTIES(archive_static PROPERTIES OUTPUT_NAME archive)$//' "$folder/libarchive/CMakeLists.txt"
  configure "$folder" "$work/libarchive-build" "${little_endian[@]}" \
    -DENABLE_TAR=OFF -DENABLE_CPIO=OFF -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_COVERAGE=OFF \
    -DENABLE_ZLIB=ON -DZLIB_INCLUDE_DIR="$staging/include" -DZLIB_LIBRARY="$staging/lib/libz.a" \
    -DENABLE_BZip2=ON -DBZIP2_INCLUDE_DIR="$staging/include" -DBZIP2_LIBRARIES="$staging/lib/libbz2.a" \
    -DENABLE_LZMA=ON -DLIBLZMA_INCLUDE_DIR="$staging/include" -DLIBLZMA_LIBRARY="$staging/lib/liblzma.a" \
    -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF -DENABLE_NETTLE=OFF -DENABLE_CNG=OFF -DENABLE_LIBB2=OFF \
    -DENABLE_LZ4=OFF -DENABLE_LZO=OFF -DENABLE_ZSTD=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF \
    -DENABLE_PCREPOSIX=OFF -DENABLE_LibGCC=OFF -DENABLE_ICONV=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF
  cmake --build "$work/libarchive-build" --target archive_static -j4
  cp "$work/libarchive-build/libarchive/libarchive_static.a" "$staging/lib/libarchive.a"
  cp "$folder/libarchive/archive.h" "$folder/libarchive/archive_entry.h" "$staging/include/"

  # pugixml: one C++ file.
  step pugixml
  folder=$(unpack pugixml)
  compile pugixml "$folder/src" pugixml.cpp
  cp "$folder/src/pugixml.hpp" "$folder/src/pugiconfig.hpp" "$staging/include/"
}

recipe=$({ declare -f unpack compile configure build; declare -p versions; } | sha256sum | cut -c1-12)
prefix=$cache/$arch-libarchive_${versions[libarchive]}-libmd_${versions[libmd]}-$recipe
find_or_build
