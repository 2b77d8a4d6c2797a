#include "inspect/dump/ChipLayouts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>

#include "inspect/dump/RomChecksums.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using namespace testing;

// Every row of the table, with where its chips' first bytes lie in the
// image, written out here: a wrong size, block or lane count in the table
// moves them.
TEST(ChipLayouts, EveryChipHoldsTheBytesItsBoardGivesIt) {
    const struct {
        const char* images;
        const char* set;
        std::size_t chips, chipSize;
        bool checksummed;
        std::size_t chip, firstBytes[3];
    } cases[] = {
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 1, {1, 5, 9}},
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 2, {2, 6, 10}},
        {"TOS 2.05-2.07", "two 128 KiB chips", 2, 131072, true, 0, {0, 2, 4}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 0, {0x00000, 0x00002, 0x00004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 1, {0x00001, 0x00003, 0x00005}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 2, {0x10000, 0x10002, 0x10004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 3, {0x10001, 0x10003, 0x10005}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 4, {0x20000, 0x20002, 0x20004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 5, {0x20001, 0x20003, 0x20005}},
        {"TOS 1.00-1.04", "two 96 KiB chips", 2, 98304, false, 1, {1, 3, 5}},
        {"TOS 1.06 or 1.62", "two 128 KiB chips", 2, 131072, false, 0, {0, 2, 4}},
        {"TOS 2.05-2.07", "two 128 KiB chips", 2, 131072, true, 1, {1, 3, 5}},
        {"EmuTOS 192 KiB", "six 32 KiB chips", 6, 32768, false, 0, {0x00000, 0x00002, 0x00004}},
        {"EmuTOS 192 KiB", "six 32 KiB chips", 6, 32768, false, 3, {0x10001, 0x10003, 0x10005}},
        {"EmuTOS 192 KiB", "six 32 KiB chips", 6, 32768, false, 4, {0x20000, 0x20002, 0x20004}},
        {"EmuTOS 192 KiB", "two 96 KiB chips", 2, 98304, false, 1, {1, 3, 5}},
        {"EmuTOS 256 KiB", "two 128 KiB chips", 2, 131072, false, 0, {0, 2, 4}},
        {"EmuTOS 512 KiB", "four 128 KiB chips", 4, 131072, false, 2, {2, 6, 10}},
        {"EmuTOS 512 KiB", "one 16-bit chip", 1, 524288, false, 0, {0, 1, 2}},
        {"TOS 2.08 (ST Book)", "one 16-bit chip", 1, 262144, true, 0, {0, 1, 2}},
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 0, {0, 4, 8}},
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 3, {3, 7, 11}},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", 1, 524288, true, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.images) + ", " + c.set + ", chip " + std::to_string(c.chip));
        const ChipLayout& layout = LayoutNamed(c.images, c.set);
        EXPECT_EQ(ChipCount(layout), c.chips);
        EXPECT_EQ(ChipSize(layout), c.chipSize);
        EXPECT_EQ(ChipCount(layout) * ChipSize(layout), layout.imageSize);
        EXPECT_EQ(layout.checksummed, c.checksummed);
        // A chip of the whole bus is 16 bits wide, a byte lane's 8.
        EXPECT_EQ(layout.width, c.chips == 1 ? 16u : 8u);
        for (std::size_t at = 0; at < 3; ++at) EXPECT_EQ(ImageOffset(layout, c.chip, at), c.firstBytes[at]);
        // The chip's last byte is the last of its block's lane.
        const std::size_t blockEnd = (c.chip / layout.lanes + 1) * (layout.imageSize / layout.blocks);
        EXPECT_EQ(ImageOffset(layout, c.chip, ChipSize(layout) - 1), blockEnd - layout.lanes + c.chip % layout.lanes);
    }
}

TEST(ChipLayouts, ImagesFindTheirLayoutsByFamilyAndVersion) {
    const struct {
        RomFamily family;
        std::uint16_t version;
        std::size_t layouts;
        const char* checksummed;  // the images of the layout that stores checksums, or empty
        std::optional<std::uint32_t> base = std::nullopt;
        std::optional<std::size_t> named = std::nullopt;  // the one image size the header names
    } cases[] = {
        {RomFamily::Tos, 0x0100, 2, "", 0xFC0000, 192 * 1024},
        {RomFamily::Tos, 0x0104, 2, "", std::nullopt, 192 * 1024},
        {RomFamily::Tos, 0x0106, 1, "", 0xE00000, 256 * 1024},
        {RomFamily::Tos, 0x0162, 1, ""},
        {RomFamily::Tos, 0x0205, 1, "TOS 2.05-2.07"},
        // Atari's version names its base: a base read badly hides no checksum.
        {RomFamily::Tos, 0x0206, 1, "TOS 2.05-2.07", 0xE00001, 256 * 1024},
        {RomFamily::StBook, 0x0206, 1, "TOS 2.08 (ST Book)"},
        {RomFamily::Tos, 0x0207, 1, "TOS 2.05-2.07", 0xE00000, 256 * 1024},
        {RomFamily::Tos, 0x0306, 1, "TOS 3.0x (TT)", 0xE00000, 512 * 1024},
        {RomFamily::Tos, 0x0404, 1, "TOS 4.0x (Falcon)"},
        // EmuTOS is told by its base: 0xFC0000 for the first STs' 192 KiB,
        // 0xE00000 for 256 or 512 KiB.
        {RomFamily::EmuTos, 0x0206, 5, ""},
        {RomFamily::EmuTos, 0x0206, 2, "", 0xFC0000, 192 * 1024},
        {RomFamily::EmuTos, 0x0000, 3, "", 0xE00000},
        {RomFamily::EmuTos, 0x0206, 0, "", 0xFA0000},
        {RomFamily::Tos, 0x0500, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        const ImageHeader head{c.family, c.version, c.base};
        EXPECT_EQ(LayoutsOf(head).size(), c.layouts);
        const ChipLayout* checked = ChecksummedLayoutOf(head);
        EXPECT_EQ(checked ? checked->images : "", c.checksummed);
        if (c.family == RomFamily::EmuTos || c.named) {
            EXPECT_EQ(NamedImageSize(head), c.named);
        }
    }
}

// A changed byte fails the chip it lies in, whether the checksum covers it
// or it is one of the two bytes at the chip's end that store the checksum.
TEST(ChipLayouts, ASealedImageChecksAndAChangedByteFailsOnlyItsChip) {
    constexpr std::size_t k512 = 512 * 1024, k256 = 256 * 1024;
    const struct {
        const char* images;
        const char* set;
        std::size_t changed;
        int chip;
    } cases[] = {
        {"TOS 3.0x (TT)", "four 128 KiB chips", 1001, 1},
        {"TOS 3.0x (TT)", "four 128 KiB chips", k512 - 6, 2},  // its checksum's high byte
        {"TOS 3.0x (TT)", "four 128 KiB chips", k512 - 1, 3},  // its checksum's low byte
        {"TOS 2.05-2.07", "two 128 KiB chips", 0, 0},
        {"TOS 2.05-2.07", "two 128 KiB chips", k256 - 3, 1},
        {"TOS 2.05-2.07", "two 128 KiB chips", k256 - 1, 1},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", k512 - 3, 0},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", k512 - 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.images) + ", byte " + std::to_string(c.changed));
        const ChipLayout& layout = LayoutNamed(c.images, c.set);
        const Bytes sealed = SealChips(Noise(layout.imageSize), layout.lanes);
        EXPECT_EQ(FailingChips(layout, sealed), std::vector<int>{});
        for (std::size_t chip = 0; chip < ChipCount(layout); ++chip)
            EXPECT_EQ(Crc16Xmodem(ChipBytes(layout, sealed, chip)), 0) << "a good chip checks to zero on its own";
        Bytes changed = sealed;
        changed[c.changed] ^= 0x40;
        EXPECT_EQ(FailingChips(layout, changed), std::vector<int>{c.chip});
    }
}

// A chip read from a larger EPROM, as the programmer saved it.
TEST(ChipLayouts, AChipReadFromALargerEpromIsItsFirstBytes) {
    const Bytes chip = Noise(32 * kKiB);
    const auto followed = [&](std::size_t size, std::uint8_t fill) {
        Bytes read = chip;
        read.resize(size, fill);
        return read;
    };
    Bytes lastByteDiffers = Repeated(chip, 64 * kKiB);
    lastByteDiffers.back() ^= 1;
    const struct {
        const char* name;
        Bytes read;
        bool isChip;
    } cases[] = {
        {"the chip's own size", chip, true},
        {"a 27C512, the rest FF", followed(64 * kKiB, 0xFF), true},
        {"a 27C010, the rest 00", followed(128 * kKiB, 0x00), true},
        {"a 27C512 holding the chip twice", Repeated(chip, 64 * kKiB), true},
        {"a 27C020 holding the chip eight times", Repeated(chip, 256 * kKiB), true},
        {"copies that differ in their last byte", lastByteDiffers, false},
        {"a rest of mixed FF and 00", [&] { Bytes b = followed(64 * kKiB, 0xFF); b.back() = 0; return b; }(), false},
        {"no EPROM's size, the rest FF", followed(48 * kKiB, 0xFF), false},
        {"shorter than the chip", Bytes(chip.begin(), chip.end() - 1), false},
    };
    for (const auto& c : cases) {
        const auto found = ChipInRead(c.read, chip.size());
        EXPECT_EQ(found.has_value(), c.isChip) << c.name;
        if (found) {
            EXPECT_TRUE(std::equal(found->begin(), found->end(), chip.begin(), chip.end())) << c.name;
        }
    }
}

}  // namespace
}  // namespace quenlow
