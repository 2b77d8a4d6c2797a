#!/usr/bin/env bash
# Writes small ROM images into the folder given, the fuzzers' starting corpus
# and memcheck's images: the headers the decoding tests use (TOS versions,
# EmuTOS releases in both date orders, the snapshot date, lowercase and
# partial tags, known and unknown ROM IDs), a file shorter than a header and
# an empty one.
set -euo pipefail
out=$1
mkdir -p "$out"

# header NAME MAJOR MINOR DATE24 DATE25 DATE26 DATE27 ROMID TAG(4 hex bytes)
header() {
  local name=$1 bytes="" i
  local -a at
  for ((i = 0; i < 48; i++)); do at[i]=00; done
  at[2]=$2; at[3]=$3; at[24]=$4; at[25]=$5; at[26]=$6; at[27]=$7; at[29]=$8
  at[44]=${9:0:2}; at[45]=${9:2:2}; at[46]=${9:4:2}; at[47]=${9:6:2}
  for ((i = 0; i < 48; i++)); do bytes+="\\x${at[i]}"; done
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
