#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpTables.h"

// Which machines an image runs on, whether on real hardware at all, and the
// machine type to choose in Hatari: from the table of known TOS versions and
// EmuTOS sizes built from data/runs-on.tsv, refined by the machines an
// EmuTOS extended header records, else derived from the header's base.
namespace quenlow {

// The machines in the order the report lists them; the ST Book and the
// other machines of EmuTOS's machine mask come after these six.
inline constexpr std::string_view kRunsOnMachines[] = {"ST", "Mega ST", "STE", "Mega STE", "TT", "Falcon"};

// Hatari's --machine names of those six, in their order (hatari/hatari
// src/options.c @e77819f73a30 l.2056-2098).
inline constexpr std::string_view kHatariMachineTypes[] = {"st", "megast", "ste", "megaste", "tt", "falcon"};

// One row of the table: an Atari TOS by its version word (the ST Book's by
// its family), an EmuTOS by its size.
struct RunsOnRow {
    RomFamily family;
    std::uint16_t version;  // 0 for EmuTOS
    std::uint32_t sizeKib;  // 0 for Atari TOS
    std::string_view machines;  // "ST/Mega ST", in kRunsOnMachines' order
    bool realHardware;
    std::string_view hatari;  // Hatari's --machine: st, megast, ste, megaste, tt, falcon
    std::string_view source;  // repository, file, commit, lines
    std::string_view note;
};

// Every row of the built-in table, in its order.
std::span<const RunsOnRow> RunsOnRows();

struct RunsOn {
    std::vector<std::string> machines;  // the six in their order, then any other the header records
    bool realHardware = true;
    std::string hatari;  // the Hatari machine type to choose
    std::string text;    // one sentence for people
    std::string source;  // the table row's source, or the rule it was derived by
    bool derived = false;  // from the header, not from a known version or size
    std::uint16_t version = 0;   // the header's version word, which emulators' machine rules read
    std::size_t imageSize = 0;   // the image's bytes: an over-dump's image, not the file
};

// What an image of `kind` runs on, from the `bytes` of its start; the image
// is `imageSize` bytes (an over-dump's image, not the file). None for what
// is not a TOS or EmuTOS image with a header.
std::optional<RunsOn> RunsOnOf(RomKind kind, std::span<const std::uint8_t> bytes, std::size_t imageSize);

}  // namespace quenlow
