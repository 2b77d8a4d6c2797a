#!/usr/bin/env bash
# Runs the front ends' table generator on small tables of its own: each
# malformed row must stop it with the row's line in the message and leave no
# table behind; a well-formed table must give the expected rows.
# Usage: check-front-ends-generator.sh <cmake> <GenerateFrontEnds.cmake>
set -euo pipefail
cmake=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

columns=(id name folder file more listed mismatch boots_unlisted emulator default_machine machines source note)
header=$(IFS=$'\t'; echo "${columns[*]}")
md5=c1c57ce48e8ee4135885cee9e63a68a2
declare -A good=([id]=retroarch [name]=RetroArch [folder]="system folder" [file]=tos.img [more]=
                 [listed]="tos.img:$md5" [mismatch]= [boots_unlisted]=yes [emulator]=libretro-hatari
                 [default_machine]=st [machines]=st/ste/tt/falcon [source]="libretro/hatari" [note]=)

source "$(dirname "$0")/../dump/generator/cases.sh"

rejects "a second row for retroarch" "$(row note=again)"
rejects "id 'RetroArch' is not lowercase letters and digits" "$(row id=RetroArch)"
rejects "id 'retro-arch' is not lowercase letters and digits" "$(row id=retro-arch)"
rejects "no name" "$(row id=two name=)"
rejects "no folder" "$(row id=two folder=)"
rejects "no file" "$(row id=two file=)"
rejects "no source" "$(row id=two source=)"
rejects "listed 'tos.img' is not file:md5" "$(row id=two listed=tos.img)"
rejects "the MD5 'C1C57CE48E8EE4135885CEE9E63A68A2' of tos.img is not lowercase hexadecimal" \
  "$(row id=two listed=tos.img:C1C57CE48E8EE4135885CEE9E63A68A2)"
rejects "the MD5 of tos.img has 31 digits, not 32" "$(row id=two listed=tos.img:${md5:1})"
rejects "tos.img is listed twice" "$(row id=two "listed=tos.img:$md5 tos.img:$md5")"
rejects "a mismatch word for a check that lists nothing" "$(row id=two listed= mismatch=INVALID)"
rejects "boots_unlisted 'maybe' is none of yes, no, not confirmed" "$(row id=two boots_unlisted=maybe)"
rejects "emulator 'retroarch' is none of" "$(row id=two emulator=retroarch)"
rejects "no machines" "$(row id=two machines=)"
rejects "machine 'STE' is none of" "$(row id=two machines=st/STE)"
rejects "machines 'ste/st' are not in the order" "$(row id=two machines=ste/st)"
rejects "default_machine 'megast' is none of its machines st/ste/tt/falcon" "$(row id=two default_machine=megast)"
rejects "machines for an emulator no source names" "$(row id=two emulator=unknown)"
rejects "12 fields, not 13" "$(row id=two | cut -f1-12)"

# A well-formed table: a check's list of two, a front end with none, a
# quote escaped, boots not confirmed, a blank line skipped.
expected=$(cat <<END
// Generated from $work/good.tsv by cmake/GenerateFrontEnds.cmake; edit the TSV file.
constexpr ListedFile kListed_retroarch[] = {
    {"tos.img", "$md5"},
    {"tos102uk.img", "b2a8570de2e850c5acf81cb80512d9f6"},
};
constexpr FrontEndRow kFrontEndRows[] = {
    {"retroarch", "RetroArch", "system folder", "tos.img", "", kListed_retroarch, "INVALID", true, FrontEndEmulator::LibretroHatari, "st", "st/ste/tt/falcon", "libretro/hatari", "", },
    {"provenance", "\"P\"", "system folder", "tos.img", "", {}, "", std::nullopt, FrontEndEmulator::Unknown, "", "", "libretro/hatari", "", },
};
END
)
accepts "$expected" "$header" "$(row "listed=tos.img:$md5 tos102uk.img:b2a8570de2e850c5acf81cb80512d9f6" mismatch=INVALID)" "" \
    "$(row id=provenance name='"P"' listed= boots_unlisted='not confirmed' emulator=unknown default_machine= machines=)"
finish
