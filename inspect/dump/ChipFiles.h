#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"

// Files that hold one chip of a ROM split over several: told by their size,
// the header bytes a chip of a set holds, the checksum a chip stores, or the
// catalogue.
namespace quenlow {

// The name a report gives chip `chip` of `layout`: "HI (even bytes,
// D15-D8)", with its block for layouts of several blocks.
std::string ChipName(const ChipLayout& layout, std::size_t chip);

// Whether the header `image` starts with agrees with itself: for Atari's
// TOS, the reset code's address it gives is the OS base's + 0x30. Chips of
// different images joined can make a header whose every byte alone looks
// right, and whose chips' checksums all hold.
bool HeaderAgrees(std::span<const std::uint8_t> image);

// The chips of `layout` that `bytes` hold when they are one chip's file of
// that set, and no image's header is at their start: the one chip, at its
// size or read as a larger EPROM (see ChipInRead); or, in a bank file (split
// writes one for the switch boards that hold two or more images), that
// chip of each image in turn, each bank that chip by the header bytes or
// the checksum it holds, the rest of the EPROM blank. Empty when they are
// none; a set of one chip has no chip's file: that chip is the image.
std::vector<std::span<const std::uint8_t>> ChipFileOf(std::span<const std::uint8_t> bytes, const ChipLayout& layout);

// Where bank `bank` of `banks` chips of `chipSize` bytes lies in a bank
// file, in the report's words: "bank 1 of 2 (bytes 0x20000-0x3FFFF)".
std::string BankText(std::size_t bank, std::size_t banks, std::size_t chipSize);

// The images a set of bank files holds the chips of, in the banks' order:
// image b's chips are bank b of every file, the files in the order given.
// Empty unless the files are as many as the chips of one layout, each holds
// as many banks of that layout's chip size (the rest blank), and the banks
// of one at least are told chips (see ChipFileOf): the later blocks of six
// chips hold neither header bytes nor a checksum to tell them by.
std::vector<std::vector<std::span<const std::uint8_t>>> BankedImages(
    const std::vector<std::span<const std::uint8_t>>& files);

// How a chip's file larger than its chip of `chipSize` bytes was read, in
// the report's words: "read as a 256 KiB EPROM with the rest blank", "read
// as a 256 KiB EPROM that gives its bytes twice".
std::string LargerReadText(std::span<const std::uint8_t> read, std::size_t chipSize);

// What a file without a TOS header is when it is one chip of a split ROM.
struct ChipFileDiagnosis {
    DumpProblem splitChip;  // which chip of which set, or that it may be one where nothing confirms it
    // Good or Bad when the file is a chip, of one set, that stores its own
    // checksum; Unchecked when it may be a chip that stores one that fails,
    // or one of a set that stores none; None when nothing tells it stores one.
    RomCrc romCrc = RomCrc::None;
    const ChipLayout* layout = nullptr;  // with Bad: the set, and
    std::size_t chip = 0;                // the chip whose checksum fails
};

// The file's diagnosis as a chip; nothing when its size is no chip's and no
// row of `known` (the catalogue's rows it matches) is a chip.
std::optional<ChipFileDiagnosis> DiagnoseChipFile(std::span<const std::uint8_t> bytes,
                                                  const std::vector<const KnownDump*>& known);

}  // namespace quenlow
