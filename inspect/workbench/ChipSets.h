#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "inspect/dump/ChipLayouts.h"

// The chip sets the workbench splits images into and joins chip files from:
// the sets boards hold (the chip-layout table), and plain splits of an image
// over one, two or four byte lanes for boards the table does not know.
namespace quenlow {

// The set of `chips` chips for `image`; with `chips` 0, the set of fewest
// chips the table gives for the image's kind. Throws Refusal when no set of
// that many chips fits the image.
ChipLayout ChooseChipSet(std::span<const std::uint8_t> image, std::size_t chips);

// The set that `chips` chip files of `chipSize` bytes each join into: two
// (HI, LO), four (lanes 0-3) or six (three blocks of HI and LO). Throws
// Refusal for any other count.
ChipLayout JoinedChipSet(std::size_t chips, std::size_t chipSize);

// A chip's name in file names: "HI", "LO", "lane0", "block1-HI", "16-bit".
std::string ChipTag(const ChipLayout& layout, std::size_t chip);

// An EPROM a chip file is burnt into: its size in bytes and the data widths
// it is made in, as a mask of kEightBit and kSixteenBit.
struct Eprom {
    std::size_t size;
    unsigned widths;
};
inline constexpr unsigned kEightBit = 1, kSixteenBit = 2;

// The EPROM named by its type ("27C010", "27C4096") or by the size of one
// with its unit ("128K", "1M": any width); nothing for a name it does not
// know, a size no EPROM has or a number without a unit.
std::optional<Eprom> EpromNamed(std::string_view name);

// The names EpromNamed knows, to tell a user who gave another: "a type
// (27C256, ...) or the size of one (32K, ...)".
std::string EpromsNamed();

// Whether `eprom` is made for chips of `width` data bits.
bool HoldsWidth(const Eprom& eprom, std::size_t width);

// The EPROM types made for chips of `width` bits that hold `size` bytes, the
// smallest first: "27C010 or 27C1001".
std::string EpromTypesFor(std::size_t width, std::size_t size);

}  // namespace quenlow
