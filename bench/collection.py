#!/usr/bin/python3
"""Writes the collection the audit benchmarks run over: 2,000 distinct
TOS 2.06 images of 256 KiB, the header then random bytes (which deflate
barely at all, as real ROM code deflates to about half: the archives are the
harder case here); 1,000 loose and 1,000 deflated in 200 zip archives, in
WORK/collection, and the same 2,000 unpacked in WORK/unpacked.

    collection.py WORK
"""
import os
import random
import sys
import zipfile


def write(work):
    loose, zipped, unpacked = (os.path.join(work, d) for d in ("collection", "collection", "unpacked"))
    os.makedirs(loose, exist_ok=True)
    os.makedirs(unpacked, exist_ok=True)
    rng = random.Random(1)

    def image():
        head = bytes.fromhex("602e0206") + (0xE00030).to_bytes(4, "big") + bytes(4) + (0xE00000).to_bytes(4, "big")
        return head + rng.randbytes(256 * 1024 - len(head))

    for n in range(1000):
        data = image()
        for folder in (loose, unpacked):
            with open(os.path.join(folder, f"loose{n:04}.img"), "wb") as f:
                f.write(data)
    for a in range(200):
        with zipfile.ZipFile(os.path.join(zipped, f"set{a:03}.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            for m in range(5):
                data = image()
                z.writestr(f"member{m}.img", data)
                with open(os.path.join(unpacked, f"set{a:03}-{m}.img"), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    write(sys.argv[1])
