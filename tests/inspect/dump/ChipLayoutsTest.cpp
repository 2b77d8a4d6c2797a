#include "inspect/dump/ChipLayouts.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "inspect/dump/RomChecksums.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using namespace testing;

const ChipLayout& LayoutOf(std::string_view images, std::string_view set) {
    for (const auto& layout : kChipLayouts)
        if (layout.images == images && layout.set == set) return layout;
    throw std::runtime_error("no such chip layout");
}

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
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 0, {0x00000, 0x00002, 0x00004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 1, {0x00001, 0x00003, 0x00005}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 2, {0x10000, 0x10002, 0x10004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 3, {0x10001, 0x10003, 0x10005}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 4, {0x20000, 0x20002, 0x20004}},
        {"TOS 1.00-1.04", "six 32 KiB chips", 6, 32768, false, 5, {0x20001, 0x20003, 0x20005}},
        {"TOS 1.00-1.04", "two 96 KiB chips", 2, 98304, false, 1, {1, 3, 5}},
        {"TOS 1.06 or 1.62", "two 128 KiB chips", 2, 131072, false, 0, {0, 2, 4}},
        {"TOS 2.05 or 2.06", "two 128 KiB chips", 2, 131072, true, 1, {1, 3, 5}},
        {"EmuTOS 256 KiB", "two 128 KiB chips", 2, 131072, false, 0, {0, 2, 4}},
        {"TOS 2.08 (ST Book)", "one 16-bit chip", 1, 262144, true, 0, {0, 1, 2}},
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 0, {0, 4, 8}},
        {"TOS 3.0x (TT)", "four 128 KiB chips", 4, 131072, true, 3, {3, 7, 11}},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", 1, 524288, true, 0, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.images) + ", " + c.set + ", chip " + std::to_string(c.chip));
        const ChipLayout& layout = LayoutOf(c.images, c.set);
        EXPECT_EQ(ChipCount(layout), c.chips);
        EXPECT_EQ(ChipSize(layout), c.chipSize);
        EXPECT_EQ(ChipCount(layout) * ChipSize(layout), layout.imageSize);
        EXPECT_EQ(layout.checksummed, c.checksummed);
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
    } cases[] = {
        {RomFamily::Tos, 0x0100, 2, ""},
        {RomFamily::Tos, 0x0104, 2, ""},
        {RomFamily::Tos, 0x0106, 1, ""},
        {RomFamily::Tos, 0x0162, 1, ""},
        {RomFamily::Tos, 0x0205, 1, "TOS 2.05 or 2.06"},
        {RomFamily::Tos, 0x0206, 1, "TOS 2.05 or 2.06"},
        {RomFamily::StBook, 0x0206, 1, "TOS 2.08 (ST Book)"},
        {RomFamily::Tos, 0x0207, 0, ""},
        {RomFamily::Tos, 0x0306, 1, "TOS 3.0x (TT)"},
        {RomFamily::Tos, 0x0404, 1, "TOS 4.0x (Falcon)"},
        {RomFamily::EmuTos, 0x0206, 1, ""},
        {RomFamily::Tos, 0x0500, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(LayoutsOf(c.family, c.version).size(), c.layouts);
        const ChipLayout* checked = ChecksummedLayoutOf(c.family, c.version);
        EXPECT_EQ(checked ? checked->images : "", c.checksummed);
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
        {"TOS 2.05 or 2.06", "two 128 KiB chips", 0, 0},
        {"TOS 2.05 or 2.06", "two 128 KiB chips", k256 - 3, 1},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", k512 - 3, 0},
        {"TOS 4.0x (Falcon)", "one 16-bit chip", k512 - 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.images) + ", byte " + std::to_string(c.changed));
        const ChipLayout& layout = LayoutOf(c.images, c.set);
        const Bytes sealed = SealChips(Noise(layout.imageSize), layout.lanes);
        EXPECT_EQ(FailingChips(layout, sealed), std::vector<int>{});
        for (std::size_t chip = 0; chip < ChipCount(layout); ++chip)
            EXPECT_EQ(Crc16Xmodem(ChipBytes(layout, sealed, chip)), 0) << "a good chip checks to zero on its own";
        Bytes changed = sealed;
        changed[c.changed] ^= 0x40;
        EXPECT_EQ(FailingChips(layout, changed), std::vector<int>{c.chip});
    }
}

}  // namespace
}  // namespace quenlow
