#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/system/Remedy.h"

// What kind of fault makes a chip of a dump differ from the same chip of a
// good image, tried from the most specific to the least, so that no
// difference gets a kind it does not plainly show.
namespace quenlow {

// The data line that carries bit `bit` of the image byte at `imageOffset`
// on the layout's bus: the bus is as wide as its chips side by side, and the
// first byte of each bus word is its most significant (the 68000's order).
int DataLine(const ChipLayout& layout, std::size_t imageOffset, int bit);

// A line's name: LineName('D', 5) is "D5", LineName('A', 14) is "A14".
std::string LineName(char kind, int number);

enum class Fault { StuckDataLine, AddressLine, SwappedChips, OtherChip, Blank, BitFlips, Patched, Different };

struct Diagnosis {
    Fault fault = Fault::Different;
    std::string text;
    std::optional<std::string> line;  // "D5", "A14"
    std::optional<int> value;         // what a stuck line reads: 0 or 1
    Remedy remedy = {};               // what to do, worded by each face after the text
};

// The short code of a fault in the output: "stuck-data-line", ...
std::string_view CodeOf(Fault fault);

// What the diagnosis is given of one chip.
struct ChipPair {
    const ChipLayout& layout;
    std::size_t chip;
    std::span<const std::uint8_t> dump, reference;  // the chip's bytes in each
    // Every chip of the reference, to tell chips in the wrong sockets; and
    // for each, the chip of the dump when the whole image was compared
    // (none for a dump of one chip).
    std::span<const std::span<const std::uint8_t>> referenceChips;
    std::span<const std::span<const std::uint8_t>> dumpChips;
    std::span<const std::uint32_t> differing;  // chip offsets that differ, in order
    std::size_t ranges;                         // how many differing ranges the chip has
    const Catalogue& catalogue;                 // where a chip of another image is looked up
};

Diagnosis Diagnose(const ChipPair& pair);

}  // namespace quenlow
