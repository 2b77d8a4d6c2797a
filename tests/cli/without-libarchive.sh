#!/usr/bin/env bash
# The program loads libarchive only when it meets an archive. With the
# library unloadable (an empty file mounted over it in a mount namespace of
# the test's own), an image is still reported, and a zip is refused with a
# line that names the library to install, exit 1.
#   tests/cli/without-libarchive.sh QUENLOW-CLI
set -euo pipefail
cli=$1
unshare --map-root-user --mount true 2>/dev/null || { echo "no user and mount namespaces here: skipped"; exit 77; }
library=$(/sbin/ldconfig -p | sed -n 's/^[[:space:]]*libarchive\.so\.13 (libc6,x86-64) => //p' | head -n 1)
[ -n "$library" ] || { echo "ldconfig lists no libarchive.so.13"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
head -c 262144 /dev/zero >"$scratch/blank.img"
(cd "$scratch" && cmake -E tar cf images.zip --format=zip blank.img)

# shellcheck disable=SC2016  # expanded by the inner shell
unshare --map-root-user --mount bash -c '
  mount --bind /dev/null "$1" || exit 3
  "$2" "$3/blank.img" >"$3/image.out" 2>&1; echo $? >"$3/image.status"
  "$2" "$3/images.zip" >"$3/zip.out" 2>&1; echo $? >"$3/zip.status"
' _ "$library" "$cli" "$scratch"

failures=0
fail() { echo "without-libarchive: $*"; failures=$((failures + 1)); }
[ "$(cat "$scratch/image.status")" = 0 ] || fail "the image was not reported: $(cat "$scratch/image.out")"
grep -q '^ROM Name: blank.img' "$scratch/image.out" || fail "the image's report lacks its name: $(cat "$scratch/image.out")"
[ "$(cat "$scratch/zip.status")" = 1 ] || fail "the zip gave exit $(cat "$scratch/zip.status"), not 1"
grep -q 'Cannot read archives: cannot load libarchive.so.13 (.*); install libarchive13 to read zip, gzip, 7z and tar files' \
  "$scratch/zip.out" || fail "the zip's message is: $(cat "$scratch/zip.out")"
((failures == 0)) && echo "without-libarchive: an image reported, the zip refused naming libarchive13"
exit $((failures > 0))
