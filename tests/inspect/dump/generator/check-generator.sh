#!/usr/bin/env bash
# Runs the catalogue's generator on small catalogues of its own: each
# malformed row must stop it with the row's line in the message and leave no
# table behind; a well-formed catalogue must give the expected rows.
# Usage: check-generator.sh <cmake> <GenerateKnownDumps.cmake>
set -euo pipefail
cmake=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header=$'version\tcountry\tmachine\tsize\tpart\tcrc32\tsha1\tmd5\tbad_dump\tsource\tnote'
columns=(version country machine size part crc32 sha1 md5 bad_dump source note)
declare -A good=([version]=1.04 [country]=UK [machine]="ST/Mega ST" [size]=196608 [part]=whole [crc32]=a50d1d43
                 [sha1]=9526ef63b9cb1d2a7109e278547ae78a5c1db6c6 [md5]= [bad_dump]=no [source]="mamedev/mame" [note]=)

source "$(dirname "$0")/cases.sh"

rejects "size '0196608' is not a number above 0" "$(row size=0196608)"
rejects "size '0' is not a number above 0" "$(row size=0)"
rejects "size '192K' is not a number above 0" "$(row size=192K)"
rejects "bad_dump 'true' is neither yes nor no" "$(row bad_dump=true)"
rejects "bad_dump '' is neither yes nor no" "$(row bad_dump=)"
rejects "country 'uk' is none of the report's" "$(row country=uk)"
rejects "country 'CH' is none of the report's" "$(row country=CH)"
rejects "machine word 'TT030' in 'TT030' is none of the report's" "$(row machine=TT030)"
rejects "machine word 'Falcon030' in 'ST/Falcon030' is none of the report's" "$(row machine=ST/Falcon030)"
rejects "machine word '' in 'ST/' is none of the report's" "$(row machine=ST/)"
rejects "10 fields, not 11" "$(row | cut -f1-10)"
rejects "12 fields, not 11" "$(row)"$'\textra'
rejects "crc32 has 7 digits, not 8" "$(row crc32=a50d1d4)"
rejects "md5 'a50d1d43a50d1d43a50d1d43a50d1d4g' is not hexadecimal" "$(row md5=a50d1d43a50d1d43a50d1d43a50d1d4g)"
rejects "no hash" "$(row crc32= sha1=)"

# A well-formed catalogue: empty fields where the source gives none, a
# note's quotes and semicolon escaped, hashes lowercased, a blank line skipped.
expected=$(cat <<END
// Generated from $work/good.tsv by cmake/GenerateKnownDumps.cmake; edit the TSV file.
constexpr KnownDump kKnownDumps[] = {
    {"1.04", "UK", "ST/Mega ST", 196608u, "whole", "a50d1d43", "9526ef63b9cb1d2a7109e278547ae78a5c1db6c6", "", "mamedev/mame", "", false},
    {"4.00", "", "Falcon", 524287u, "whole", "1fbc5396", "", "", "mamedev/mame", "a \"short\"; dump", true},
};
END
)
accepts "$expected" "$header" "$(row)" "" \
    "$(row version=4.00 country= machine=Falcon size=524287 crc32=1FBC5396 sha1= bad_dump=yes note='a "short"; dump')"
finish
