#!/usr/bin/env bash
# Writes the catalogue DAT with the program's writer and validates it with
# xmllint against the Logiqx datafile DTD, never fetching the DTD its DOCTYPE
# names. Skipped (77) only where xmllint is missing: scripts/install-deps.sh
# installs it.
# Usage: check-against-dtd.sh WRITER DTD
set -euo pipefail
writer=$1 dtd=$2
if ! command -v xmllint >/dev/null; then
  echo "xmllint is missing: install libxml2-utils" >&2
  exit 77
fi
dat=$(mktemp --suffix=.dat)
trap 'rm -f "$dat"' EXIT
"$writer" >"$dat"
xmllint --noout --nonet --dtdvalid "$dtd" "$dat"
echo "$(grep -c '<game ' "$dat") games valid against $dtd"
