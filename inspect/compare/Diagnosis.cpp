#include "inspect/compare/Diagnosis.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "inspect/dump/DumpReport.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/ReportText.h"
#include "inspect/dump/RomChecksums.h"
#include "inspect/system/EnumNames.h"
#include "inspect/system/Text.h"
#include "inspect/workbench/ChipSets.h"

namespace quenlow {
namespace {

// At most this many bits, in bytes that differ in one or two bits each, are
// scattered flips rather than a change made on purpose.
constexpr std::size_t kMostFlippedBits = 16;
// A patch changes a few places of a chip, and few of its bytes.
constexpr std::size_t kMostPatchRanges = 4;
constexpr std::size_t kPatchShare = 16;  // at most a sixteenth of the chip
// A blank area shorter than this is as likely a patch's FF or 00 bytes.
constexpr std::size_t kShortestBlankRun = 16;

std::string Hex(std::size_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%zX", value);
    return text;
}

std::optional<Diagnosis> StuckDataLine(const ChipPair& pair) {
    int line = -1, value = -1, bit = -1;
    for (const std::size_t at : pair.differing) {
        const unsigned difference = pair.dump[at] ^ pair.reference[at];
        if (std::popcount(difference) != 1) return std::nullopt;
        const int thisBit = std::countr_zero(difference);
        const int thisLine = DataLine(pair.layout, ImageOffset(pair.layout, pair.chip, at), thisBit);
        const int thisValue = (pair.dump[at] >> thisBit) & 1;
        if (line < 0) {
            line = thisLine, value = thisValue, bit = thisBit;
        } else if (thisLine != line || thisValue != value) {
            return std::nullopt;
        }
    }
    // Stuck means the line reads so in every byte it carries, not only in
    // those that differ: a 16-bit chip carries it in every other byte.
    const std::size_t step = pair.layout.width / 8;
    std::size_t first = 0;
    while (DataLine(pair.layout, ImageOffset(pair.layout, pair.chip, first), bit) != line) ++first;
    for (std::size_t at = first; at < pair.dump.size(); at += step)
        if (((pair.dump[at] >> bit) & 1) != value) return std::nullopt;
    const int chipBit = pair.layout.width == 16 ? line % 16 : line % 8;
    const std::string name = LineName('D', line);
    return Diagnosis{Fault::StuckDataLine,
                     "data line " + name + " (bit " + std::to_string(chipBit) + " of " +
                         ChipLabel(pair.layout, pair.chip) + ") reads " + std::to_string(value) + " everywhere",
                     name, value};
}

// How an address line can fail: held at 0, held at 1 (or left open), or
// inverted.
enum class AddressFault { Low, High, Inverted };

std::size_t SourceOf(std::size_t at, std::size_t mask, AddressFault fault) {
    switch (fault) {
    case AddressFault::Low: return at & ~mask;
    case AddressFault::High: return at | mask;
    case AddressFault::Inverted: break;
    }
    return at ^ mask;
}

bool ReadsAs(const ChipPair& pair, std::size_t mask, AddressFault fault) {
    const std::size_t size = pair.dump.size();
    // The differing bytes first: they turn down nearly every wrong guess at once.
    for (const std::size_t at : pair.differing) {
        const std::size_t source = SourceOf(at, mask, fault);
        if (source >= size || pair.dump[at] != pair.reference[source]) return false;
    }
    for (std::size_t at = 0; at < size; ++at) {
        const std::size_t source = SourceOf(at, mask, fault);
        if (source >= size || pair.dump[at] != pair.reference[source]) return false;
    }
    return true;
}

std::optional<Diagnosis> AddressLine(const ChipPair& pair) {
    // A 16-bit chip is addressed by words: its A0 picks a pair of bytes.
    const std::size_t bytesPerAddress = pair.layout.width / 8, size = pair.dump.size();
    const std::string tag = ChipLabel(pair.layout, pair.chip);
    for (int line = 0; (bytesPerAddress << line) < size; ++line) {
        const std::size_t mask = bytesPerAddress << line;
        const bool top = mask * 2 == size;
        const std::string name = LineName('A', line);
        const std::string start = "address line " + name + " of chip " + tag;
        if (ReadsAs(pair, mask, AddressFault::Low))
            return Diagnosis{Fault::AddressLine,
                             start + " is stuck at 0: " +
                                 (top ? std::string("its upper half reads as its lower half")
                                      : "every byte whose address has " + name + " set reads as the one without it"),
                             name, 0};
        if (ReadsAs(pair, mask, AddressFault::High))
            return Diagnosis{Fault::AddressLine,
                             start + " is stuck at 1 or open: " +
                                 (top ? std::string("its lower half reads as its upper half")
                                      : "every byte whose address has " + name + " clear reads as the one with it set"),
                             name, 1};
        if (ReadsAs(pair, mask, AddressFault::Inverted))
            return Diagnosis{Fault::AddressLine,
                             start + " is inverted: the bytes with " + name + " set and clear are exchanged", name,
                             std::nullopt};
    }
    return std::nullopt;
}

bool Equal(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

std::optional<Diagnosis> SwappedChips(const ChipPair& pair) {
    const auto& chips = pair.referenceChips;
    for (std::size_t other = 0; other < chips.size(); ++other) {
        if (other == pair.chip || !Equal(pair.dump, chips[other])) continue;
        const std::string tag = ChipLabel(pair.layout, pair.chip), otherTag = ChipLabel(pair.layout, other);
        if (!pair.dumpChips.empty() && Equal(pair.dumpChips[other], chips[pair.chip]))
            return Diagnosis{Fault::SwappedChips, tag + " and " + otherTag + " are in each other's sockets", {}, {}};
        return Diagnosis{Fault::SwappedChips, "chip " + tag + " holds the bytes of chip " + otherTag +
                                                  ": it sits in the wrong socket, or is a second copy of " + otherTag,
                         {}, {}};
    }
    return std::nullopt;
}

// Whether the differences are few and close together, as a patch leaves
// them, rather than all over the chip.
bool FewPlaces(const ChipPair& pair) {
    return pair.ranges <= kMostPatchRanges && pair.differing.size() * kPatchShare <= pair.dump.size();
}

std::optional<Diagnosis> OtherChip(const ChipPair& pair) {
    const std::string tag = ChipLabel(pair.layout, pair.chip);
    // Known by every hash a row of its size lists, not its CRC-32 alone: a
    // CRC-32 is easy to forge.
    for (const KnownDump* row : IdentifyDump(pair.catalogue, pair.dump).known) {
        if (row->part == "whole") continue;
        return Diagnosis{Fault::OtherChip,
                         "chip " + tag + " is the " + std::string(row->part) +
                             " chip of another image: " + KnownText(*row),
                         {}, {}};
    }
    // A chip that differs all over, yet whose own checksum holds, is a good
    // chip: a bad read keeps a checksum one time in 65,536.
    if (pair.layout.checksummed && !FewPlaces(pair) && Crc16Xmodem(pair.dump) == 0)
        return Diagnosis{Fault::OtherChip,
                         "chip " + tag + " is plainly of another image: " +
                             Counted(pair.differing.size(), "byte differs", "bytes differ") +
                             " all over it, yet its own checksum holds; which image, the catalogue does not know",
                         {}, {}};
    return std::nullopt;
}

std::optional<Diagnosis> Blank(const ChipPair& pair) {
    const std::uint8_t fill = pair.dump[pair.differing.front()];
    if (fill != 0x00 && fill != 0xFF) return std::nullopt;
    const std::size_t first = pair.differing.front(), last = pair.differing.back();
    const auto blank = [&](std::size_t from, std::size_t to) {
        return std::all_of(pair.dump.begin() + from, pair.dump.begin() + to, [&](std::uint8_t b) { return b == fill; });
    };
    const std::string start = "chip " + ChipLabel(pair.layout, pair.chip) + " reads blank (" +
                              (fill == 0xFF ? "FF" : "00") + ") from chip offset " + Hex(first);
    if (blank(first, pair.dump.size()))
        return Diagnosis{Fault::Blank, start + ": the EPROM is smaller than the image or was not fully programmed", {},
                         {}};
    if (last - first + 1 >= kShortestBlankRun && blank(first, last + 1))
        return Diagnosis{Fault::Blank, start + " to " + Hex(last) + ": that area was not programmed or does not read",
                         {}, {}};
    return std::nullopt;
}

std::size_t DifferingBits(const ChipPair& pair) {
    std::size_t bits = 0;
    for (const std::size_t at : pair.differing) bits += std::popcount(unsigned(pair.dump[at] ^ pair.reference[at]));
    return bits;
}

std::optional<Diagnosis> BitFlips(const ChipPair& pair) {
    const std::size_t bits = DifferingBits(pair);
    if (bits > kMostFlippedBits) return std::nullopt;
    for (const std::size_t at : pair.differing)
        if (std::popcount(unsigned(pair.dump[at] ^ pair.reference[at])) > 2) return std::nullopt;
    return Diagnosis{Fault::BitFlips,
                     Counted(bits, "bit differs", "bits differ") + " in " + Counted(pair.differing.size(), "byte", "bytes") +
                         ": weak cells or an unreliable read; read it again, and burn a new chip if they stay",
                     {}, {}};
}

std::optional<Diagnosis> Patched(const ChipPair& pair) {
    if (!FewPlaces(pair)) return std::nullopt;
    // One byte is in one place; bytes in one place are said so in words.
    Remedy remedy;
    std::string text = pair.differing.size() == 1 ? std::string("1 byte holds another value")
                       : Counted(pair.differing.size(), "byte", "bytes") + " in " +
                             (pair.ranges == 1 ? std::string("one place") : Counted(pair.ranges, "place", "places")) +
                             " hold other values";
    text += ", as a patch leaves them; ";
    if (!pair.layout.checksummed)
        text += "these chips store no checksum to tell a patch from a bad read";
    else if (Crc16Xmodem(pair.dump) == 0)
        text += "the chip's checksum was stored again after it";
    else {
        text += "the chip's checksum was not stored again";
        remedy.kind = RemedyKind::StoreChecksums;
    }
    return Diagnosis{Fault::Patched, text, {}, {}, remedy};
}

}  // namespace

std::string LineName(char kind, int number) {
    std::string name(1, kind);
    name += std::to_string(number);
    return name;
}

int DataLine(const ChipLayout& layout, std::size_t imageOffset, int bit) {
    const std::size_t busBytes = layout.lanes * layout.width / 8;
    return static_cast<int>(8 * (busBytes - 1 - imageOffset % busBytes)) + bit;
}

std::string_view CodeOf(Fault fault) {
    static constexpr EnumNames<Fault, Fault::Different> kCodes{
        "stuck-data-line", "address-line", "swapped-chips", "other-chip", "blank", "bit-flips", "patched", "different"};
    return kCodes[fault];
}

Diagnosis Diagnose(const ChipPair& pair) {
    using Test = std::optional<Diagnosis> (*)(const ChipPair&);
    // The most specific first: a stuck line also looks like flipped bits.
    for (const Test test : {StuckDataLine, AddressLine, SwappedChips, OtherChip, Blank, BitFlips, Patched})
        if (auto diagnosis = test(pair)) return std::move(*diagnosis);
    return {Fault::Different, "the differences follow none of the patterns of a bad read: the chip holds other bytes",
            {}, {}};
}

}  // namespace quenlow
