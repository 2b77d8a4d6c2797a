#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/compare/Diagnosis.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/workbench/Repair.h"

// Comparing a dump with a good image byte for byte, seen through the chips
// of the good image's board: where they differ, on which chip and data
// lines, and what kind of fault that looks like on each chip.
namespace quenlow {

// Bytes that differ close together on one chip: a gap under kRangeGap bytes
// joins two runs into one range.
inline constexpr std::size_t kRangeGap = 16;

struct DifferingRange {
    std::size_t imageOffset;  // where the range's first chip byte lies in the image
    std::size_t chip;         // counted block by block, lane by lane, from 0
    std::size_t chipOffset;
    std::size_t length;       // in chip bytes, from the first differing byte to the last
    std::uint32_t lines;      // data lines whose bits differ: bit n for Dn
};

struct ChipDifference {
    std::size_t chip;
    std::size_t bytes = 0, bits = 0;
    Diagnosis diagnosis;
};

struct Comparison {
    ChipLayout layout;  // the reference's chips, or one chip of the whole image when its board is unknown
    bool layoutKnown = false;
    // For a dump of one chip: the reference's chip it was compared with,
    // and, for a file larger than the chip, how it was read.
    std::optional<std::size_t> dumpChip;
    std::optional<std::string> largerRead;  // "read as a 256 KiB EPROM with the rest blank"
    std::vector<DifferingRange> ranges;
    std::vector<ChipDifference> chips;  // the chips that differ, in order
    bool Identical() const { return ranges.empty(); }
};

// The comparisons copy the images' chips out into `chipRoom`, which the
// caller gives: at least twice the larger file's size. Where it lies in one
// room with the files, right after them, two 512 KiB images and their chips
// fill one huge page.

// Compares two images of one size. `dumpIsOtherKnown`: the dump is a known
// image other than the reference, so that every differing chip is only
// "different".
Comparison CompareImages(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                         std::span<const std::uint8_t> reference, bool dumpIsOtherKnown,
                         std::span<std::uint8_t> chipRoom);

// Whether `dump` is one chip's file of a layout of `reference`, as the dump
// report tells one (ChipFileOf): the chip's size, or a larger EPROM's read.
bool IsChipOf(std::span<const std::uint8_t> dump, std::span<const std::uint8_t> reference);

// A dump that becomes the reference once the faults the dump report names
// are undone, as repair undoes them: byte-swapped, an over-dump, blank fill.
struct RepairedToReference {
    std::vector<RepairStep> steps;  // in the order undone
    // Where repair writes nothing of it: the problem the image repaired, the
    // reference itself, still has.
    std::optional<DumpProblem> refusedFor;
};

std::optional<RepairedToReference> RepairsToReference(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                                                      std::span<const std::uint8_t> reference);

// How a dump of another size than the reference, and no chip of it, stands
// to it: what a read with the wrong size setting leaves. A dump the report's
// repairs make into the reference is told by RepairsToReference first: the
// padded and repeated dumps left are those of references whose header names
// no size, which the report takes whole.
enum class SizeRelation {
    Truncated,  // the reference's first bytes, and no more
    Padded,     // the reference, then FF or 00 to the end
    Repeated,   // the reference over and over
    Extended,   // the reference, then other bytes
    Reversed,   // the reference has the size of one of the dump's chips
    Unrelated,  // neither holds the other
};

struct SizeDifference {
    SizeRelation relation;
    std::string text;
};

// Whether the reference is a file read from the dump's chips, given in
// place of the dump: one of its chips' files, or its one 16-bit chip read
// swapped or from a larger EPROM, which repair makes into the dump.
bool IsTheOtherWayRound(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                        std::span<const std::uint8_t> reference);

// Also for a dump of the reference's size when the reference is the other
// way round (IsTheOtherWayRound).
SizeDifference CompareSizes(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                            std::span<const std::uint8_t> reference, std::span<std::uint8_t> chipRoom);

// The short code of a relation in the output: "truncated", ...
std::string_view CodeOf(SizeRelation relation);

// Compares one chip's file with the chip of `reference` it is meant to be:
// the one it equals, found by trying every chip of every layout of the
// reference's size, else the one it differs least from. A file read as a
// larger EPROM is compared by the chip it holds.
Comparison CompareChip(const Catalogue& catalogue, std::span<const std::uint8_t> dump,
                       std::span<const std::uint8_t> reference, std::span<std::uint8_t> chipRoom);

}  // namespace quenlow
