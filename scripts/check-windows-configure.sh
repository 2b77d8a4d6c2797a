#!/usr/bin/env bash
# Configure of a Windows preset where the Windows libraries are not built
# (an empty cache), or of the web preset without the web page's: it fails
# with a message that names the set-up step, calls no apt-get, sudo or
# dpkg-source, and writes nothing into the cache. Stand-ins for those three
# note any call and fail it, so that a configure that went on to build stops
# at once.
#   scripts/check-windows-configure.sh CMAKE [win64|web]
set -euo pipefail
cmake=${1:?usage: $0 CMAKE [win64|web]}
preset=${2:-win64}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$preset" in
  win64)
    command -v x86_64-w64-mingw32-g++-posix >/dev/null || { echo "no MinGW compiler: skipped"; exit 77; }
    libraries="The Windows libraries for x86_64" folder=windows-libraries ;;
  web)
    command -v emcc >/dev/null || { echo "no emscripten: skipped"; exit 77; }
    libraries="The web page's libraries" folder=web-libraries ;;
  *) echo "usage: $0 CMAKE [win64|web]" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-windows-configure: $*" >&2; exit 1; }

mkdir "$work/cache" "$work/bin"
for tool in apt-get sudo dpkg-source; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
status=0
(cd "$root" && XDG_CACHE_HOME=$work/cache PATH=$work/bin:$PATH "$cmake" --preset "$preset" -B "$work/build") >"$work/output" 2>&1 ||
  status=$?
# CMake wraps a message over lines.
said=$(tr -s ' \n' '  ' <"$work/output")
[ "$status" -ne 0 ] || fail "configure succeeded without the libraries: $said"
wanted="$libraries are not built: run scripts/install-deps.sh (it builds them into $work/cache/quenlow/$folder), then configure again."
[[ $said == *"$wanted"* ]] || fail "configure did not say: $wanted; it said: $said"
[ ! -e "$work/called" ] || fail "configure called: $(cat "$work/called")"
[ -z "$(ls -A "$work/cache")" ] || fail "configure wrote into the cache: $(cd "$work/cache" && find . | head)"
echo "configure failed as it should, and changed nothing outside its build folder"
