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

// The chip of `layout` that `bytes` hold when they are one chip's file of
// that set: no image's header at their start, and the chip's size or a read
// of it as a larger EPROM (see ChipInRead). A set of one chip has no chip's
// file: that chip is the image.
std::optional<std::span<const std::uint8_t>> ChipFileOf(std::span<const std::uint8_t> bytes,
                                                        const ChipLayout& layout);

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
