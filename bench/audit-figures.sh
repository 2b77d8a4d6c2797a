#!/usr/bin/env bash
# The audit of a collection against rhash: 2,000 images of 256 KiB, 1,000
# loose and 1,000 in 200 zip archives (deflated), audited by quenlow-cli;
# rhash computes the same three hashes over the same 2,000 images unpacked.
# Prints the median of ROUNDS runs of each (after one warm-up run, so that
# both read from the page cache), their ratio, and the audit's peak memory.
# A benchmark: nothing fails on a time.
#   bench/audit-figures.sh QUENLOW-CLI [ROUNDS]
set -euo pipefail
cli=$(realpath "$1")
rounds=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$(dirname "$0")/collection.py" "$work"

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# Wall-clock milliseconds of each of ROUNDS runs of the command, after one
# run that warms the page cache.
times() {
  "$@" >/dev/null
  for ((round = 0; round < rounds; round++)); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done
}
audit=$(times "$cli" audit --json "$work/collection" | median)
rhash=$(times rhash -r --crc32 --md5 --sha1 "$work/unpacked" | median)
peak=$(/usr/bin/time -f %M "$cli" audit --json "$work/collection" 2>&1 >/dev/null | tail -n 1)
echo "Audit of 2,000 images (1,000 loose, 1,000 in 200 zip archives), median of $rounds runs:"
echo "  quenlow-cli audit --json: $audit ms, peak memory $((peak / 1024)) MiB"
echo "  rhash -r --crc32 --md5 --sha1 over the images unpacked: $rhash ms"
awk -v a="$audit" -v r="$rhash" 'BEGIN {printf "  audit / rhash: %.2f\n", a / r}'
