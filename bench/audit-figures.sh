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

# Distinct TOS 2.06 images: the header, then random bytes (which deflate
# barely at all, as real ROM code deflates to about half: the archives are
# the harder case here).
python3 - "$work" <<'PY'
import os, random, sys, zipfile
work = sys.argv[1]
loose, zipped, unpacked = (os.path.join(work, d) for d in ("collection", "collection", "unpacked"))
os.makedirs(loose, exist_ok=True)
os.makedirs(unpacked, exist_ok=True)
rng = random.Random(1)
def image(n):
    head = bytes.fromhex("602e0206") + (0xE00030).to_bytes(4, "big") + bytes(4) + (0xE00000).to_bytes(4, "big")
    return head + rng.randbytes(256 * 1024 - len(head))
for n in range(1000):
    data = image(n)
    for folder in (loose, unpacked):
        with open(os.path.join(folder, f"loose{n:04}.img"), "wb") as f:
            f.write(data)
for a in range(200):
    with zipfile.ZipFile(os.path.join(zipped, f"set{a:03}.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for m in range(5):
            data = image(1000 + a * 5 + m)
            z.writestr(f"member{m}.img", data)
            with open(os.path.join(unpacked, f"set{a:03}-{m}.img"), "wb") as f:
                f.write(data)
PY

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
