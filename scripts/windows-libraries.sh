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

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# Source package: the Debian package whose candidate version names it.
declare -A sources=([libarchive]=libarchive-dev [pugixml]=libpugixml-dev [xz-utils]=liblzma-dev [bzip2]=libbz2-dev)
declare -A versions=()
# Without a cache file: apt keeps the cache it builds in memory and writes
# none under /var/cache/apt.
policy=$(apt-cache -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= policy "${sources[@]}")
for source in "${!sources[@]}"; do
  # A binary-only rebuild (+bN) has the source of the version without it.
  version=$(awk -v package="${sources[$source]}:" '$1 == package { found = 1 } found && $1 == "Candidate:" { print $2; exit }' <<<"$policy" |
    sed 's/+b[0-9]*$//')
  case "$version" in
    "" | "(none)") echo "windows-libraries: apt knows no version of ${sources[$source]}" >&2; exit 1 ;;
  esac
  versions[$source]=$version
done

# The build steps, in the staging prefix of a work folder. Their code, with
# the versions, names the cache folder: a change to either builds anew.
unpack() { # SOURCE: unpacks the source package with Debian's patches, prints its folder
  dpkg-source --no-check -x "$downloads/${1}_${versions[$1]#*:}.dsc" "$work/$1" >&2
  echo "$work/$1"
}
configure() { # SOURCE-FOLDER BUILD-FOLDER CMAKE-OPTION...: a static release build into the staging prefix
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
}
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
if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi
if $find_only; then
  echo "$prefix"
  exit 1
fi

mkdir -p "$cache"
# One build at a time: both presets may be configured at once.
exec 9>"$cache/.lock"
flock 9
if [ -d "$prefix" ]; then
  echo "$prefix"
  exit 0
fi
# What a killed build left.
rm -rf "$cache"/.build-*
command -v dpkg-source >/dev/null || { echo "windows-libraries: dpkg-source is missing: run scripts/install-deps.sh" >&2; exit 1; }
command -v "$triplet-gcc-posix" >/dev/null || { echo "windows-libraries: $triplet-gcc-posix is missing: run scripts/install-deps.sh" >&2; exit 1; }

# Debian's source packages: from the machine's own Debian archives. When apt
# knows no source package yet, a list of our own adds a source entry beside
# each Debian entry, in its format and with its options (its key), the
# security archive included, so that the sources carry the same fixes as the
# Linux package.
source_list=/etc/apt/sources.list.d/quenlow-debian-sources
debian_entries() {
  local uris
  uris=$(apt-cache policy | awk '$NF == "Packages" && NF == 5 { uri = $2; next }
    uri != "" && /^ *release / { if ($0 ~ /[ ,]o=Debian(,|$)/) print uri; uri = "" }' | sed 's,/*$,,' | sort -u | tr '\n' ' ')
  # One-line entries: "deb [options] URI suite component...".
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk -v uris=" $uris" '$1 == "deb" { uri = ($2 ~ /^\[/) ? $0 : $2
      if ($2 ~ /^\[/) { sub(/^[^]]*\][ \t]*/, "", uri); split(uri, after, /[ \t]+/); uri = after[1] }
      sub(/\/*$/, "", uri); if (index(uris, " " uri " ")) { sub(/^deb[ \t]+/, "deb-src "); print } }' >"$1.list"
  # deb822 stanzas whose types include deb: copied with types deb-src.
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    awk -v uris=" $uris" 'BEGIN { RS = ""; FS = "\n" }
      { keep = 0; types = 0; text = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) { types = ($i ~ /[: ]deb( |$)/); text = text "Types: deb-src\n"; continue }
          if ($i ~ /^Enabled:[ \t]*no/) { types = 0 }
          if ($i ~ /^URIs:/) { n = split(substr($i, 6), list, /[ \t]+/)
            for (j = 1; j <= n; j++) { u = list[j]; sub(/\/*$/, "", u); if (u != "" && index(uris, " " u " ")) keep = 1 } }
          text = text $i "\n" }
        if (keep && types) print text }' >"$1.sources"
}
if ! apt-cache showsrc libarchive 2>/dev/null | grep -q '^Version:'; then
  if [ ! -f "$source_list.list" ] && [ ! -f "$source_list.sources" ]; then
    entries=$(mktemp -d)
    debian_entries "$entries/quenlow-debian-sources"
    [ -s "$entries/quenlow-debian-sources.list" ] || [ -s "$entries/quenlow-debian-sources.sources" ] ||
      { echo "windows-libraries: apt has no Debian archive to take source packages from" >&2; exit 1; }
    echo "windows-libraries: adding Debian's source packages to apt ($source_list.*)" >&2
    for format in list sources; do
      if [ -s "$entries/quenlow-debian-sources.$format" ]; then
        $sudo cp "$entries/quenlow-debian-sources.$format" "$source_list.$format"
      fi
    done
    rm -rf "$entries"
  fi
  $sudo apt-get update -qq
fi

# The source packages' files, downloaded once for both architectures.
downloads=$cache/sources
mkdir -p "$downloads"
for source in "${!versions[@]}"; do
  dsc=$downloads/${source}_${versions[$source]#*:}.dsc
  [ -f "$dsc" ] && continue
  (cd "$downloads" && apt-get -o APT::Sandbox::User=root source -qq --download-only "$source=${versions[$source]}" >&2)
done

work=$(mktemp -d "$cache/.build-$arch-XXXXXX")
trap 'rm -rf "$work"' EXIT
staging=$work/prefix
mkdir -p "$staging/include" "$staging/lib"
started=$SECONDS
log=$work/build.log
# Outside any condition, where errexit would not stop the build's steps.
set +e
(build 3>&2 >"$log" 2>&1)
status=$?
set -e
if [ "$status" != 0 ]; then
  tail -n 40 "$log" >&2
  echo "windows-libraries: the build for $arch failed; its log is above" >&2
  exit 1
fi

# The versions the libraries were built from.
for source in "${!versions[@]}"; do echo "$source ${versions[$source]}"; done | sort >"$staging/versions.txt"
echo "windows-libraries: built for $arch in $((SECONDS - started)) s" >&2
find "$cache" -mindepth 1 -maxdepth 1 -type d -name "$arch-*" -exec rm -rf {} +
mv "$staging" "$prefix"
echo "$prefix"
