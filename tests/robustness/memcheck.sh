#!/usr/bin/env bash
# Valgrind's memcheck over the console front end given: a few images loaded
# as text and as JSON, then a run whose loads fail. No error, no leak.
set -euo pipefail
cli=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

"$root/tests/support/make-headers.sh" "$folder"
cp "$folder/tos206-de" "$folder/buffer-and-more.img"
truncate -s 600000 "$folder/buffer-and-more.img"
memcheck=(valgrind -q --leak-check=full --errors-for-leak-kinds=definite,indirect)

"${memcheck[@]}" --error-exitcode=1 "$cli" "$folder"/* >/dev/null
"${memcheck[@]}" --error-exitcode=1 "$cli" --json "$folder"/* >/dev/null

# Failed loads end the run with status 1, so here memcheck's errors take 99.
status=0
"${memcheck[@]}" --error-exitcode=99 "$cli" --json "$folder/missing.img" "$folder" "$folder/tos104-uk" \
  >/dev/null 2>"$folder.err" || status=$?
grep -v '^quenlow-cli: ' "$folder.err" >&2 || true
rm -f "$folder.err"
[ "$status" -eq 1 ] || { echo "memcheck: exit status $status over failing loads" >&2; exit 1; }
