#!/usr/bin/env bash
# scripts/check-packages.sh refuses packages whose page is missing or is not
# the page the web preset built: copies of the good packages, each broken in
# one way, must fail with the check's own words, and the good ones pass.
#   tests/scripts/check-packages-test.sh ZIP DEB PAGE
set -euo pipefail
zip=$(realpath "$1")
deb=$(realpath "$2")
page=$(realpath "$3")
cd "$(dirname "$0")/../.."
check=$PWD/scripts/check-packages.sh
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# expect_failure WHAT WORDS ZIP DEB PAGE: the check fails and says WORDS.
expect_failure() {
  local what=$1 words=$2 said
  shift 2
  if said=$("$check" "$@" 2>&1); then
    echo "check-packages-test: $what: the check passed" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$words" <<<"$said"; then
    echo "check-packages-test: $what: the check did not say '$words':"$'\n'"$said" >&2
    failures=$((failures + 1))
  fi
}

"$check" "$zip" "$deb" "$page" >/dev/null 2>&1 || { echo "check-packages-test: the good packages fail" >&2; exit 1; }

# The zip without its page, and with a page of other bytes.
top=$(basename "$zip" .zip)
python3 - "$zip" "$scratch" "$top/quenlow.html" <<'PY'
import sys, zipfile
source, scratch, member = sys.argv[1:]
with zipfile.ZipFile(source) as good, \
     zipfile.ZipFile(f"{scratch}/no-page.zip", "w") as without, \
     zipfile.ZipFile(f"{scratch}/other-page.zip", "w") as other:
    for item in good.infolist():
        data = good.read(item)
        if item.filename != member:
            without.writestr(item.filename, data, zipfile.ZIP_DEFLATED)
        else:
            data += b"\n"
        other.writestr(item.filename, data, zipfile.ZIP_DEFLATED)
PY
expect_failure "a zip without the page" "quenlow.html is not build/web/quenlow.html" "$scratch/no-page.zip" "$deb" "$page"
expect_failure "a zip with another page" "quenlow.html is not build/web/quenlow.html" "$scratch/other-page.zip" "$deb" "$page"

# The Debian package without its page, and with a page of other bytes, each
# with its md5sums made again so that only the page is wrong.
dpkg-deb -R "$deb" "$scratch/deb"
in_deb=usr/share/quenlow-cli/quenlow.html
rm "$scratch/deb/$in_deb"
sed -i "\\|  $in_deb\$|d" "$scratch/deb/DEBIAN/md5sums"
dpkg-deb -b "$scratch/deb" "$scratch/no-page.deb" >/dev/null
cp "$page" "$scratch/deb/$in_deb"
printf '\n' >>"$scratch/deb/$in_deb"
(cd "$scratch/deb" && md5sum "$in_deb") >>"$scratch/deb/DEBIAN/md5sums"
dpkg-deb -b "$scratch/deb" "$scratch/other-page.deb" >/dev/null
expect_failure "a Debian package without the page" "/usr/share/quenlow-cli/quenlow.html is not build/web/quenlow.html" "$zip" "$scratch/no-page.deb" "$page"
expect_failure "a Debian package with another page" "/usr/share/quenlow-cli/quenlow.html is not build/web/quenlow.html" "$zip" "$scratch/other-page.deb" "$page"

# The page on its own missing, of other bytes, and with a checksum file that
# does not hold.
mkdir "$scratch/alone"
name=$(basename "$page")
expect_failure "no page beside the packages" "$scratch/alone/$name is not build/web/quenlow.html" "$zip" "$deb" "$scratch/alone/$name"
cp "$page" "$page.sha256" "$scratch/alone/"
printf '\n' >>"$scratch/alone/$name"
expect_failure "a page of other bytes" "$scratch/alone/$name is not build/web/quenlow.html" "$zip" "$deb" "$scratch/alone/$name"
cp "$page" "$scratch/alone/"
printf '%064d  %s\n' 0 "$name" >"$scratch/alone/$name.sha256"
expect_failure "a page whose checksum does not hold" "$name.sha256 does not hold" "$zip" "$deb" "$scratch/alone/$name"

if ((failures)); then
  echo "check-packages-test: $failures case(s) failed" >&2
  exit 1
fi
echo "check-packages-test: the check refuses a missing or different page in each package"
