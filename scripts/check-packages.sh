#!/usr/bin/env bash
# Checks the packages scripts/package.sh made: the zip holds exactly the two
# i686 programs the tests ran, the readme, the licence and the page the web
# preset built (build/web/quenlow.html, the same bytes in every package, and
# the page on its own beside them, whose .sha256 holds); the Debian package
# unpacks into an empty root, where its quenlow-cli runs, the page is in
# /usr/share/quenlow-cli, its manual page
# describes every option the program's --help texts print, and its licence is
# in place, and it reads a zip, loading libarchive; it depends on librhash
# and libarchive and recommends libssl3, whose libcrypto librhash loads for
# the digests of a long run; its description is a summary line and a
# paragraph; lintian finds no error in it.
#   scripts/check-packages.sh ZIP DEB PAGE
set -euo pipefail
# The packages as named from where the script was started.
zip=$(realpath "$1")
deb=$(realpath "$2")
page=$(realpath "$3")
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(Quenlow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
failures=0
fail() { echo "check-packages: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

top=quenlow-$version-windows-i686
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
expected=$( (printf '%s\n' "$top/LICENSE" "$top/Quenlow.exe" "$top/README.md" "$top/quenlow-cli.exe" "$top/quenlow.html"
            for guide in docs/*; do echo "$top/$guide"; done) | sort)
[ "$listed" = "$expected" ] || fail "$zip holds:"$'\n'"$listed"$'\n'"not:"$'\n'"$expected"
(cd "$scratch" && cmake -E tar xf "$zip")
for program in app/Quenlow.exe cli/quenlow-cli.exe; do
  cmp -s "build/win32/$program" "$scratch/$top/$(basename "$program")" ||
    fail "$zip: $(basename "$program") is not build/win32/$program, the program the tests ran"
done
cmp -s LICENSE "$scratch/$top/LICENSE" || fail "$zip: LICENSE differs"
# The page the web preset built and its tests drove.
built_page=build/web/quenlow.html
cmp -s "$built_page" "$scratch/$top/quenlow.html" || fail "$zip: quenlow.html is not $built_page"
diff -r docs "$scratch/$top/docs" >/dev/null || fail "$zip: its docs are not the tree's docs"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
ran=$("$root/usr/bin/quenlow-cli" --version 2>&1) || fail "$deb: quenlow-cli --version failed: $ran"
[ "$ran" = "quenlow-cli $version" ] || fail "$deb: quenlow-cli --version says '$ran'"
# The zip of the Windows programs is no image, but reading it as a folder of
# items needs libarchive.
listing=$("$root/usr/bin/quenlow-cli" --json "$zip" 2>&1) || true
grep -q '/README.md"' <<<"$listing" || fail "$deb: quenlow-cli did not read $zip's members: $listing"
zcat "$root/usr/share/man/man1/quenlow-cli.1.gz" | grep -q '^\.SH NAME' || fail "$deb: no manual page"
# The page the tests hold to every option --help prints, made from the same table.
zcat "$root/usr/share/man/man1/quenlow-cli.1.gz" | cmp -s - build/release/cli/quenlow-cli.1 ||
  fail "$deb: the manual page is not build/release/cli/quenlow-cli.1"
cmp -s LICENSE "$root/usr/share/doc/quenlow-cli/copyright" || fail "$deb: no licence"
cmp -s "$built_page" "$root/usr/share/quenlow-cli/quenlow.html" ||
  fail "$deb: /usr/share/quenlow-cli/quenlow.html is not $built_page"
depends=$(dpkg-deb -f "$deb" Depends)
for library in librhash0 libarchive13; do
  grep -q "$library" <<<"$depends" || fail "$deb: Depends ('$depends') lacks $library"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q 'libssl3' <<<"$recommends" || fail "$deb: Recommends ('$recommends') lacks libssl3"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "$deb: not for amd64"
# A CMake list given as the description puts its separators at the start of
# lines, which dpkg shows as they are.
description=$(dpkg-deb -f "$deb" Description)
! grep -q '^ *;' <<<"$description" || fail "$deb: a description line starts with ';':"$'\n'"$description"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "$deb: no paragraph under the summary:"$'\n'"$description"
# Lintian's errors fail the check; its warnings and notes are shown.
linted=0
lint=$(lintian --fail-on error "$deb" 2>&1) || linted=$?
lint=$(grep -v '^running with root privileges' <<<"$lint" || true)
((linted == 0)) || fail "$deb: lintian finds errors:"$'\n'"$lint"
((linted != 0)) || [ -z "$lint" ] || echo "$lint" >&2

[ "$(basename "$page")" = "quenlow-$version.html" ] || fail "$page: not named quenlow-$version.html"
cmp -s "$built_page" "$page" || fail "$page is not $built_page"
(cd "$(dirname "$page")" && sha256sum --quiet -c "$(basename "$page").sha256" >/dev/null 2>&1) ||
  fail "$page: $page.sha256 does not hold"

if ((failures)); then
  echo "check-packages: $failures check(s) failed" >&2
  exit 1
fi
echo "check-packages: $zip: $(wc -l <<<"$listed") files, the programs and the page the tests ran; $page: the page, its checksum holds; $deb: unpacked into a temporary root its quenlow-cli runs, the page in /usr/share/quenlow-cli; depends on $depends; recommends $recommends; lintian finds no error"
