#!/usr/bin/env bash
# Runs the machines table's generator on small tables of its own: each
# malformed row must stop it with the row's line in the message and leave no
# table behind; a well-formed table must give the expected rows.
# Usage: check-runs-on-generator.sh <cmake> <GenerateRunsOn.cmake>
set -euo pipefail
cmake=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header=$'family\tversion\tsize_kib\tmachines\treal_hardware\thatari\tsource\tnote'
columns=(family version size_kib machines real_hardware hatari source note)
declare -A good=([family]=tos [version]=1.62 [size_kib]= [machines]=STE [real_hardware]=yes [hatari]=ste
                 [source]="hatari/hatari src/tos.c" [note]=)

source "$(dirname "$0")/cases.sh"

rejects "family 'TOS' is none of" "$(row family=TOS)"
rejects "version '1.6' is not of the form 1.04" "$(row version=1.6)"
rejects "version '' is not of the form 1.04" "$(row version=)"
rejects "a TOS row is known by its version, not a size" "$(row size_kib=256)"
rejects "an EmuTOS row is known by its size, not a version" "$(row family=emutos size_kib=256)"
rejects "size_kib '0192' is not a number above 0" "$(row family=emutos version= size_kib=0192)"
rejects "a second row for tos 1.62" "$(row note=again)"
rejects "no machines" "$(row version=1.06 machines=)"
rejects "machine 'STe' is none of" "$(row version=1.06 machines=STe)"
rejects "machines 'STE/ST' are not in the order" "$(row version=1.06 machines=STE/ST)"
rejects "machines 'TT/TT' are not in the order" "$(row version=3.06 machines=TT/TT)"
rejects "real_hardware 'true' is neither yes nor no" "$(row version=1.06 real_hardware=true)"
rejects "hatari 'STE' is none of Hatari's machine types" "$(row version=1.06 hatari=STE)"
rejects "hatari 'mega_ste' is none of Hatari's machine types" "$(row version=1.06 hatari=mega_ste)"
rejects "no source" "$(row version=1.06 source=)"
rejects "7 fields, not 8" "$(row version=1.06 | cut -f1-7)"

# A well-formed table: a TOS row by its version word, an EmuTOS row by its
# size, a note's quotes escaped, a blank line skipped.
expected=$(cat <<END
// Generated from $work/good.tsv by cmake/GenerateRunsOn.cmake; edit the TSV file.
constexpr RunsOnRow kRunsOnRows[] = {
    {RomFamily::Tos, 0x0162, 0u, "STE", true, "ste", "hatari/hatari src/tos.c", "", },
    {RomFamily::EmuTos, 0, 1024u, "ST/TT/Falcon", false, "falcon", "hatari/hatari src/tos.c", "\"all\"", },
    {RomFamily::StBook, 0x0206, 0u, "ST Book", true, "", "hatari/hatari src/tos.c", "", },
};
END
)
# An empty hatari: no source confirms a machine type.
accepts "$expected" "$header" "$(row)" "" \
    "$(row family=emutos version= size_kib=1024 machines=ST/TT/Falcon real_hardware=no hatari=falcon note='"all"')" \
    "$(row family=st-book version=2.06 machines='ST Book' hatari=)"
finish
