#!/usr/bin/env bash
# Writes small ROM images into the folder given, the fuzzers' starting corpus
# and memcheck's images: the headers the decoding tests use (TOS versions,
# EmuTOS releases in both date orders, the snapshot date, lowercase and
# partial tags, known and unknown ROM IDs), a file shorter than a header and
# an empty one.
set -euo pipefail
out=$1
mkdir -p "$out"

# The offsets, by their names in the core's header layout.
layout=$(dirname "$0")/../../inspect/header/HeaderLayout.h
offset() {
  local value
  value=$(sed -n "s/.* k$1 = \([0-9]*\);.*/\1/p" "$layout")
  [ -n "$value" ] || { echo "make-headers: no offset k$1 in $layout" >&2; exit 1; }
  echo "$value"
}
major=$(offset VersionMajor) minor=$(offset VersionMinor) date=$(offset BuildDate)
rom_id=$(offset RomId) tag=$(offset EmuTosTag)
size=$((tag + $(offset EmuTosTagSize)))

# header NAME MAJOR MINOR DATE0 DATE1 DATE2 DATE3 ROMID TAG(4 hex bytes)
header() {
  local name=$1 bytes="" i
  local -a at
  for ((i = 0; i < size; i++)); do at[i]=00; done
  at[major]=$2; at[minor]=$3; at[rom_id]=$8
  at[date]=$4; at[date + 1]=$5; at[date + 2]=$6; at[date + 3]=$7
  at[tag]=${9:0:2}; at[tag + 1]=${9:2:2}; at[tag + 2]=${9:4:2}; at[tag + 3]=${9:6:2}
  for ((i = 0; i < size; i++)); do bytes+="\\x${at[i]}"; done
  printf "$bytes" >"$out/$name"
}

header tos104-uk        01 04 04 06 19 89 07 00000000
header tos206-de        02 06 11 14 19 91 02 00000000
header tos-hex-major    0A 1F 00 00 00 00 01 00000000
header emutos-1.3       00 00 03 17 20 24 00 45544F53
header emutos-0.7       00 00 20 03 06 03 D8 45544F53
header emutos-unknown   00 00 12 25 20 25 0F 45544F53
header snapshot-tagged  00 00 31 01 20 02 00 45544F53
header snapshot-plain   01 04 31 01 20 02 07 00000000
header lowercase-tag    01 62 03 17 20 24 11 65746F73
header partial-tag      03 06 03 17 20 24 0E 45544F00
head -c 30 "$out/tos104-uk" >"$out/short-30"
: >"$out/empty"
