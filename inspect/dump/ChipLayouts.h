#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// How the boards of Atari's machines hold each kind of ROM image over their
// chips: the image is cut into blocks one after the other, and each block is
// split byte by byte over as many chips as the data bus has byte lanes. The
// dump report recognises a chip's file by it, and checks Atari's checksums
// where the chips store them.
namespace quenlow {

// Images whose chips are laid out alike, told apart by their header.
enum class RomFamily { Tos, StBook, EmuTos };

struct ChipLayout {
    std::string_view images;  // "TOS 1.00-1.04"
    RomFamily family;
    std::uint16_t firstVersion, lastVersion;  // the header's version word; any for EmuTOS
    std::uint32_t base;                       // where the OS lies in memory, as the header says
    std::size_t imageSize;
    std::size_t blocks;  // consecutive parts of the image, each on chips of its own
    std::size_t lanes;   // the byte lanes a block is split into, one chip each
    // Each chip stores the CRC-16 of its other bytes, big-endian, in its last
    // two bytes, so that the CRC-16 over a good chip's bytes is 0.
    bool checksummed;
    std::size_t width;     // each chip's data bits: 8 for a byte lane, 16 for a chip of the whole bus
    std::string_view set;  // "six 32 KiB chips"
    std::array<std::string_view, 4> laneNames;  // "HI (even bytes, D15-D8)"
    std::string_view join;  // how the chips' files become the image again
};

inline constexpr std::string_view kJoinTwo =
    "Interleave it byte by byte with the other chip's file, the HI chip's byte first, to get the whole image.";

inline constexpr std::array<std::string_view, 4> kHiLo{"HI (even bytes, D15-D8)", "LO (odd bytes, D7-D0)"};
inline constexpr std::array<std::string_view, 4> kTtLanes{
    "lane 0 (bytes 0, 4, 8, ..., D31-D24)", "lane 1 (bytes 1, 5, 9, ..., D23-D16)",
    "lane 2 (bytes 2, 6, 10, ..., D15-D8)", "lane 3 (bytes 3, 7, 11, ..., D7-D0)"};
inline constexpr std::array<std::string_view, 4> kWholeBus{"16-bit"};

inline constexpr std::string_view kJoinSix =
    "Interleave each block's HI and LO chips byte by byte, HI first, then put the three 64 KiB blocks in order, "
    "block 0 first, to get the whole image.";
inline constexpr std::string_view kJoinFour =
    "Interleave the four chips' files byte by byte, lane 0 first, to get the whole image.";

// EmuTOS is built for the same boards as Atari's TOS: its 192 KiB image for
// the first STs' ROM sockets, its 512 KiB image for the TT's and the Falcon's.
inline constexpr ChipLayout kChipLayouts[] = {
    {"TOS 1.00-1.04", RomFamily::Tos, 0x0100, 0x0104, 0xFC0000, 192 * 1024, 3, 2, false, 8, "six 32 KiB chips", kHiLo,
     kJoinSix},
    // Often read or burnt as 128 KiB EPROMs, the rest left blank.
    {"TOS 1.00-1.04", RomFamily::Tos, 0x0100, 0x0104, 0xFC0000, 192 * 1024, 1, 2, false, 8, "two 96 KiB chips", kHiLo,
     kJoinTwo},
    {"TOS 1.06 or 1.62", RomFamily::Tos, 0x0106, 0x0162, 0xE00000, 256 * 1024, 1, 2, false, 8, "two 128 KiB chips",
     kHiLo, kJoinTwo},
    // The Sparrow's TOS 2.07 runs 2.06's ROM test over its two chips too:
    // Hatari skips the same routine in both, loading the same count at
    // 0xE007F8 (2.06: 0xE007FA, "MOVE.L #$1FFFE,D7  Run checksums on 2xROMs")
    // and branching over the same 0x98 bytes of it (hatari/hatari src/tos.c
    // @e77819f73a30 l.110-111, l.480-488), since its patches break the sums.
    {"TOS 2.05-2.07", RomFamily::Tos, 0x0205, 0x0207, 0xE00000, 256 * 1024, 1, 2, true, 8, "two 128 KiB chips",
     kHiLo, kJoinTwo},
    {"EmuTOS 192 KiB", RomFamily::EmuTos, 0x0000, 0xFFFF, 0xFC0000, 192 * 1024, 3, 2, false, 8, "six 32 KiB chips",
     kHiLo, kJoinSix},
    {"EmuTOS 192 KiB", RomFamily::EmuTos, 0x0000, 0xFFFF, 0xFC0000, 192 * 1024, 1, 2, false, 8, "two 96 KiB chips",
     kHiLo, kJoinTwo},
    {"EmuTOS 256 KiB", RomFamily::EmuTos, 0x0000, 0xFFFF, 0xE00000, 256 * 1024, 1, 2, false, 8, "two 128 KiB chips",
     kHiLo, kJoinTwo},
    // The ST Book's TOS 2.08 (a 2.06 header) stores one checksum over the whole image.
    {"TOS 2.08 (ST Book)", RomFamily::StBook, 0x0206, 0x0206, 0xE00000, 256 * 1024, 1, 1, true, 16, "one 16-bit chip",
     kWholeBus, ""},
    {"TOS 3.0x (TT)", RomFamily::Tos, 0x0300, 0x0309, 0xE00000, 512 * 1024, 1, 4, true, 8, "four 128 KiB chips",
     kTtLanes, kJoinFour},
    {"EmuTOS 512 KiB", RomFamily::EmuTos, 0x0000, 0xFFFF, 0xE00000, 512 * 1024, 1, 4, false, 8, "four 128 KiB chips",
     kTtLanes, kJoinFour},
    {"EmuTOS 512 KiB", RomFamily::EmuTos, 0x0000, 0xFFFF, 0xE00000, 512 * 1024, 1, 1, false, 16, "one 16-bit chip",
     kWholeBus, ""},
    {"TOS 4.0x (Falcon)", RomFamily::Tos, 0x0400, 0x0409, 0xE00000, 512 * 1024, 1, 1, true, 16, "one 16-bit chip",
     kWholeBus, ""},
};

inline constexpr std::size_t ChipCount(const ChipLayout& layout) { return layout.blocks * layout.lanes; }
inline constexpr std::size_t ChipSize(const ChipLayout& layout) { return layout.imageSize / ChipCount(layout); }
inline constexpr std::size_t BlockSize(const ChipLayout& layout) { return layout.imageSize / layout.blocks; }

// Where byte `at` of chip `chip` (counted block by block, lane by lane, from
// 0) lies in the image.
inline constexpr std::size_t ImageOffset(const ChipLayout& layout, std::size_t chip, std::size_t at) {
    return chip / layout.lanes * BlockSize(layout) + chip % layout.lanes + at * layout.lanes;
}

// Where chip `chip` of a layout sits, and the name every output gives it:
// the JSON as "chip", "block" and "lane", the texts as ChipLabel does.
struct ChipPlace {
    std::size_t block = 0;  // 0 in a set of one block
    std::size_t lane = 0;
    std::string_view name;  // its lane's: "HI", "LO", "lane 0" to "lane 3", "16-bit"
    bool ofSeveralBlocks = false;  // the set has several blocks, which a text then names
};
ChipPlace PlaceOf(const ChipLayout& layout, std::size_t chip);

// A chip as the texts name it: its lane's name, and in a set of several
// blocks its block: "lane 0", "HI", "LO of block 1".
std::string ChipLabel(const ChipPlace& place);
inline std::string ChipLabel(const ChipLayout& layout, std::size_t chip) { return ChipLabel(PlaceOf(layout, chip)); }

// The kind of image a layout holds, as the texts name it: "a 256 KiB TOS
// 2.05-2.07", "an EmuTOS 512 KiB" (EmuTOS's kinds are named by their size
// already); empty for a plain split, which holds any image.
std::string KindText(const ChipLayout& layout);

// The chips of a layout and the image they hold: "the two 128 KiB chips of a
// 256 KiB TOS 2.05-2.07 image"; "the four chips" of a plain split.
std::string SetText(const ChipLayout& layout);

// What the header of an image says of its chip layouts.
struct ImageHeader {
    RomFamily family;
    std::uint16_t version;
    std::optional<std::uint32_t> base;  // where the OS lies in memory; none in a file too short to say
};

// The header at the start of `bytes`, if they start as TOS and EmuTOS images
// do (60 2E, with the version word after it).
std::optional<ImageHeader> HeaderOf(std::span<const std::uint8_t> bytes);

// Whether `head` heads an image of `layout`: the family, the version and,
// for EmuTOS, the OS base where the header gives it (EmuTOS's 192 KiB image
// lies at 0xFC0000, its larger ones at 0xE00000).
bool Fits(const ChipLayout& layout, const ImageHeader& head);

// The layouts of the image `head` heads.
std::vector<const ChipLayout*> LayoutsOf(const ImageHeader& head);

// The layout whose chips store Atari's checksums, for an image `head`
// heads, whatever the size of the file; null when it stores none.
const ChipLayout* ChecksummedLayoutOf(const ImageHeader& head);

// The one size of image `head` names, when all its layouts agree on one:
// Atari's TOS versions and EmuTOS's 192 KiB image do; EmuTOS at 0xE00000
// may be 256 or 512 KiB.
std::optional<std::size_t> NamedImageSize(const ImageHeader& head);

// The size of the image `bytes` hold when the image its header names (see
// NamedImageSize) is followed by nothing but blank fill (FF or 00). An
// EmuTOS image at 0xE00000 names no size and ends in 00 of its own: only FF
// after one of its layouts' sizes is fill, never 00, which a 512 KiB or a
// 1024 KiB image may end in.
std::optional<std::size_t> BlankFilledImageSize(std::span<const std::uint8_t> bytes);

// The bytes a chip of `chipSize` bytes holds, from a file read from it: the
// file itself at that size; its first `chipSize` bytes when it was read as a
// larger EPROM, the rest blank (FF or 00) or copies of them (an EPROM twice
// the size with its top address line unwired reads each byte twice).
std::optional<std::span<const std::uint8_t>> ChipInRead(std::span<const std::uint8_t> read, std::size_t chipSize);

// The bytes of one chip of an image of the layout's size.
std::vector<std::uint8_t> ChipBytes(const ChipLayout& layout, std::span<const std::uint8_t> image, std::size_t chip);

// The chips of an image of the layout's size whose stored CRC-16 does not
// match the CRC-16 of their other bytes, counted from 0.
std::vector<int> FailingChips(const ChipLayout& layout, std::span<const std::uint8_t> image);

}  // namespace quenlow
