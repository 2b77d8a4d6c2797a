#!/usr/bin/env python3
"""Writes into FOLDER every file the documents' examples name.

The images are synthetic: a TOS header over noise from a seed, so that their
hashes are nobody's dump. Each is described beside the line that makes it.
Every file is dated 14 March 2026 10:30 UTC, the "ROM date:" the documents
show.
"""
import calendar
import os
import struct
import sys
import zipfile
import zlib

FILE_TIME = (2026, 3, 14, 10, 30, 0)
KIB = 1024


def crc16(data):
    """Atari's ROM checksum: CRC-16 with polynomial 1021, starting from 0."""
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def noise(size, seed):
    """Bytes of a linear congruential generator: the same seed, the same image."""
    state = (seed * 2654435761 + 1) & 0xFFFFFFFF
    out = bytearray(size)
    for i in range(size):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        out[i] = state >> 24
    return out


def country_word(country, pal=True):
    """The header's configuration word: the country code shifted left once,
    bit 0 set for PAL."""
    return (country << 1) | (1 if pal else 0)


def tos(size, version, base, config, date, seed, gemdos=0x1786):
    """A TOS header (BRA.S over it, version, reset address, base, the build
    date as BCD MMDDYYYY, the configuration word, GEMDOS's date) over noise,
    with no ETOS tag at 0x2C."""
    image = noise(size, seed)
    struct.pack_into('>HHII', image, 0, 0x602E, version, base + 0x30, base)
    struct.pack_into('>I', image, 24, date)
    struct.pack_into('>HH', image, 28, config, gemdos)
    image[44:48] = bytes(4)
    return image


def seal(image, chips):
    """Stores each chip's CRC-16 in the image's last words, as TOS 2.0x, 3.0x
    and 4.0x store them: the high bytes of all chips, then the low bytes."""
    size = len(image)
    for lane in range(chips):
        crc = crc16(bytes(image[lane:size - 2 * chips:chips]))
        image[size - 2 * chips + lane] = crc >> 8
        image[size - chips + lane] = crc & 0xFF
    return image


def swapped(image):
    out = bytearray(image)
    out[0::2], out[1::2] = image[1::2], image[0::2]
    return out


def make(folder):
    files = {}

    # TOS 2.06, Germany (1), PAL, built 29 Nov 1991, seed 206: two chips with
    # their checksums.
    tos206de = seal(tos(256 * KIB, 0x0206, 0xE00000, country_word(1), 0x11291991, seed=206), 2)
    files['tos206de.img'] = tos206de
    # TOS 2.06, UK (3), PAL, built 29 Nov 1991, seed 2063: the image `set`
    # changes the video of.
    files['tos206uk.img'] = seal(tos(256 * KIB, 0x0206, 0xE00000, country_word(3), 0x11291991, seed=2063), 2)
    # TOS 3.06, UK (3), PAL, built 24 Sep 1991, seed 306: the TT's four lanes
    # with their checksums.
    files['tos306uk.img'] = seal(tos(512 * KIB, 0x0306, 0xE00000, country_word(3), 0x09241991, seed=306), 4)
    # TOS 1.04, UK (3), PAL, built 6 Apr 1989, base FC0000, seed 104: 192 KiB,
    # no checksums.
    files['tos104uk.img'] = tos(192 * KIB, 0x0104, 0xFC0000, country_word(3), 0x04061989, seed=104)
    # TOS 1.62, UK (3), PAL, built 1 Jan 1990, seed 162: the STE's TOS, no
    # checksums.
    tos162uk = tos(256 * KIB, 0x0162, 0xE00000, country_word(3), 0x01011990, seed=162)
    files['tos162uk.img'] = tos162uk
    # The 2.06 for Germany downloaded byte-swapped.
    files['download.img'] = swapped(tos206de)
    # The 2.06 for Germany repeated to 512 KiB: an over-dump.
    files['tos206-512k.img'] = tos206de + tos206de
    # The 2.06 for Germany patched: four NOPs at 0x2000, checksums not stored
    # again.
    patched = bytearray(tos206de)
    patched[0x2000:0x2008] = b'\x4e\x71' * 4
    files['patched.img'] = patched
    # The 2.06 for Germany read with the LO chip's data line D5 stuck at 1.
    stuck = bytearray(tos206de)
    for i in range(1, len(stuck), 2):
        stuck[i] |= 0x20
    files['dump.img'] = stuck
    # The 2.06 for Germany with one byte of chip HI read as 00: a bad checksum.
    bad = bytearray(tos206de)
    bad[4096] = 0
    files['bad206.img'] = bad
    # EmuTOS 1.3's 1024 KiB multi-language image, seed 1024: the ETOS tag,
    # built 17 Mar 2024 (1.3's date), configuration word 00FF (country 127,
    # all), GEMDOS date 0x5874, and the extended header OSXH as EmuTOS's
    # bios/startup.S lays it out: its length 25, version 1.3.0, the version's
    # text at 0x100, no features, machines 010F (ST, STE, TT, Falcon, ARAnyM),
    # processors 001F (68000 to 68040), boot delay 0.
    etos = tos(1024 * KIB, 0x0206, 0xE00000, 0x00FF, 0x03172024, gemdos=0x5874, seed=1024)
    etos[0x2C:0x30] = b'ETOS'
    etos[0x34:0x38] = b'OSXH'
    struct.pack_into('>IBBBBIIHHB', etos, 0x38, 25, 1, 3, 0, 0, 0x100, 0, 0x010F, 0x001F, 0)
    etos[0x100:0x105] = b'1.3\0\0'
    files['etos1024k.img'] = etos

    # A collection: a MAME set of a TOS 2.05 in a zip (with a note whose
    # member name climbs out of the folder), an image nothing lists and the
    # byte-swapped 2.06.
    # TOS 2.05, Germany (1), PAL, built 5 Dec 1991, seed 205: the Mega STE's,
    # with its two chips' checksums.
    tos205 = seal(tos(256 * KIB, 0x0205, 0xE00000, country_word(1), 0x12051991, seed=205), 2)
    files['roms/tos162.img'] = tos162uk
    files['roms/tos206-swapped.img'] = swapped(tos206de)
    members = [
        ('atari mega ste 205 018 tms27c010.bin', tos205[0::2]),
        ('atari mega ste 205 019 tms27c010.bin', tos205[1::2]),
        ('../readme.txt', b'hello\n'),
    ]
    # A DAT shaped like libretro's System.dat: the 2.05 and the 2.06 under
    # their games' names, and a Falcon image nobody has.
    files['System.dat'] = f'''<?xml version="1.0"?>
<datafile>
  <header><name>System</name><description>System files</description></header>
  <game name="Atari - Mega STE"><description>Atari - Mega STE</description><rom name="tos205.img" size="{len(tos205)}" crc="{zlib.crc32(tos205):08x}"/></game>
  <game name="Atari - STE"><description>Atari - STE</description><rom name="tos.img" size="{len(tos206de)}" crc="{zlib.crc32(tos206de):08x}"/></game>
  <game name="Atari - Falcon"><description>Atari - Falcon</description><rom name="tos404.img" size="524288" crc="12345678"/></game>
</datafile>
'''.encode()

    os.makedirs(os.path.join(folder, 'roms'), exist_ok=True)
    # A folder with nothing in it, which the report refuses.
    os.makedirs(os.path.join(folder, 'empty'), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)
    zip_path = os.path.join(folder, 'roms', 'megaste.zip')
    with zipfile.ZipFile(zip_path, 'w') as archive:
        for name, data in members:
            # A ZipInfo keeps the name as given, "../" and all.
            archive.writestr(zipfile.ZipInfo(name, FILE_TIME), bytes(data), zipfile.ZIP_DEFLATED)
    stamp = calendar.timegm(FILE_TIME)
    for name in list(files) + ['roms/megaste.zip']:
        os.utime(os.path.join(folder, name), (stamp, stamp))


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: make-example-files.py FOLDER')
    make(sys.argv[1])
