#include "inspect/dump/RunsOn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using testing::Bytes;
using testing::kKiB;
using Machines = std::vector<std::string>;

enum class Image { Tos, EmuTosPlain, EmuTosWithMask };

// An image from literal header bytes: the branch 60 2E, the version word at
// 2, the base at 8, the GEMDOS date at 30; "ETOS" at 0x2C for EmuTOS, and
// with a mask "OSXH" at 0x34 and the machine flags at 0x48.
Bytes ImageOf(Image image, std::uint16_t version, std::uint32_t base, std::size_t size, std::uint16_t gemdosDate,
              std::uint16_t mask) {
    Bytes bytes(size, 0x4E);
    const auto put = [&](std::size_t at, std::uint32_t value, int length) {
        for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (length - 1 - i)));
    };
    put(0x00, 0x602E, 2);
    put(0x02, version, 2);
    put(0x08, base, 4);
    put(0x1C, 0x0007, 2);
    put(0x1E, gemdosDate, 2);
    if (image != Image::Tos) put(0x2C, 0x45544F53, 4);  // ETOS
    if (image == Image::EmuTosWithMask) {
        put(0x34, 0x4F535848, 4);  // OSXH
        put(0x38, 0x19, 4);
        put(0x48, mask, 2);
    }
    return bytes;
}

struct Case {
    const char* name;
    Image image;
    std::uint16_t version;
    std::uint32_t base;
    std::size_t size;
    Machines machines;
    const char* hatari;
    bool realHardware;
    bool derived;
    std::uint16_t gemdosDate = 0x1786;
    std::uint16_t mask = 0;
};

const Case kCases[] = {
    // A case for every row of data/runs-on.tsv.
    // 1.00 came before the Mega ST (Townsend's TOS guide; Hatari's manual's Mega ST list).
    {"Tos100", Image::Tos, 0x0100, 0xFC0000, 192 * kKiB, {"ST"}, "st", true, false},
    {"Tos102", Image::Tos, 0x0102, 0xFC0000, 192 * kKiB, {"ST", "Mega ST"}, "st", true, false},
    {"Tos104", Image::Tos, 0x0104, 0xFC0000, 192 * kKiB, {"ST", "Mega ST"}, "st", true, false},
    {"Tos106", Image::Tos, 0x0106, 0xE00000, 256 * kKiB, {"STE"}, "ste", true, false},
    {"Tos162", Image::Tos, 0x0162, 0xE00000, 256 * kKiB, {"STE"}, "ste", true, false},
    // Hatari's manual lists 2.05 for its STE and Mega STE modes.
    {"Tos205", Image::Tos, 0x0205, 0xE00000, 256 * kKiB, {"STE", "Mega STE"}, "megaste", true, false},
    {"Tos206", Image::Tos, 0x0206, 0xE00000, 256 * kKiB, {"ST", "Mega ST", "STE", "Mega STE"}, "ste", true, false},
    // No source confirms a Hatari machine type for the ST Book.
    {"Tos206StBook", Image::Tos, 0x0206, 0xE00000, 256 * kKiB, {"ST Book"}, "", true, false, 0x186A},
    {"Tos207", Image::Tos, 0x0207, 0xE00000, 256 * kKiB, {"Falcon"}, "falcon", true, false},
    {"Tos301", Image::Tos, 0x0301, 0xE00000, 512 * kKiB, {"TT"}, "tt", true, false},
    {"Tos305", Image::Tos, 0x0305, 0xE00000, 512 * kKiB, {"TT"}, "tt", true, false},
    {"Tos306", Image::Tos, 0x0306, 0xE00000, 512 * kKiB, {"TT"}, "tt", true, false},
    {"Tos400", Image::Tos, 0x0400, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, false},
    {"Tos401", Image::Tos, 0x0401, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, false},
    {"Tos402", Image::Tos, 0x0402, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, false},
    {"Tos404", Image::Tos, 0x0404, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, false},
    // EmuTOS older than 1.0 has no extended header: its size tells.
    {"EmuTos192", Image::EmuTosPlain, 0x0206, 0xFC0000, 192 * kKiB, {"ST", "Mega ST"}, "st", true, false},
    {"EmuTos256", Image::EmuTosPlain, 0x0206, 0xE00000, 256 * kKiB, {"STE", "Mega STE"}, "ste", true, false},
    {"EmuTos512", Image::EmuTosPlain, 0x0206, 0xE00000, 512 * kKiB, {"TT", "Falcon"}, "tt", true, false},
    {"EmuTos1024", Image::EmuTosPlain, 0x0206, 0xE00000, 1024 * kKiB,
     {"ST", "Mega ST", "STE", "Mega STE", "TT", "Falcon"}, "falcon", false, false},

    // The extended header's machines override the size's.
    {"EmuTos256Header", Image::EmuTosWithMask, 0x0206, 0xE00000, 256 * kKiB, {"STE", "Mega STE"}, "ste", true, false,
     0x1786, 0x0002},
    {"EmuTos512FalconOnly", Image::EmuTosWithMask, 0x0206, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, false,
     0x1786, 0x0008},
    {"EmuTos1024Header", Image::EmuTosWithMask, 0x0206, 0xE00000, 1024 * kKiB,
     {"ST", "Mega ST", "STE", "Mega STE", "TT", "Falcon", "ARAnyM"}, "falcon", false, false, 0x1786, 0x010F},
    {"EmuTosOddSizeHeader", Image::EmuTosWithMask, 0x0206, 0xFC0000, 128 * kKiB, {"ST", "Mega ST"}, "st", true, true,
     0x1786, 0x0001},
    // No machine Hatari emulates: no machine type to choose.
    {"EmuTosFireBeeOnly", Image::EmuTosWithMask, 0x0206, 0xE00000, 256 * kKiB, {"FireBee"}, "", true, false, 0x1786,
     0x0010},

    // No row: the base and the size tell.
    {"UnknownTosLow", Image::Tos, 0x0105, 0xFC0000, 192 * kKiB, {"ST", "Mega ST"}, "st", true, true},
    {"UnknownTosHigh256", Image::Tos, 0x0109, 0xE00000, 256 * kKiB, {"STE", "Mega STE"}, "ste", true, true},
    // A TOS 3.x or 4.x by Hatari's rule for its major version, as the front ends' lines read it.
    {"UnknownTos3", Image::Tos, 0x0308, 0xE00000, 512 * kKiB, {"TT"}, "tt", true, true},
    {"UnknownTos4", Image::Tos, 0x0492, 0xE00000, 512 * kKiB, {"Falcon"}, "falcon", true, true},
    {"UnknownHigh512", Image::Tos, 0x0209, 0xE00000, 512 * kKiB, {"TT", "Falcon"}, "tt", true, true},
    {"EmuTosOddSizePlain", Image::EmuTosPlain, 0x0206, 0xFC0000, 128 * kKiB, {"ST", "Mega ST"}, "st", true, true},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RunsOnCase : public ::testing::TestWithParam<Case> {};

TEST_P(RunsOnCase, NamesTheMachinesAndHatarisType) {
    const Case& c = GetParam();
    const Bytes bytes = ImageOf(c.image, c.version, c.base, c.size, c.gemdosDate, c.mask);
    const auto runs = RunsOnOf(c.image == Image::Tos ? RomKind::Tos : RomKind::EmuTos, bytes, bytes.size());
    ASSERT_TRUE(runs.has_value());
    EXPECT_EQ(runs->machines, c.machines);
    EXPECT_EQ(runs->hatari, c.hatari);
    EXPECT_EQ(runs->realHardware, c.realHardware);
    EXPECT_EQ(runs->derived, c.derived);
    EXPECT_FALSE(runs->source.empty());
    EXPECT_TRUE(runs->text.ends_with('.')) << runs->text;
    if (c.derived) EXPECT_NE(runs->text.find(runs->source), std::string::npos) << runs->text;

    // The dump report carries the same answer, but for a file whose size
    // says its image is not whole.
    const DumpReport report = ReportDump(BuiltInCatalogue(), bytes, true);
    if (c.size == 128 * kKiB) {
        EXPECT_FALSE(report.runsOn.has_value()) << "odd size";
        return;
    }
    ASSERT_TRUE(report.runsOn.has_value());
    EXPECT_EQ(report.runsOn->machines, c.machines);
}

INSTANTIATE_TEST_SUITE_P(EveryRowAndRule, RunsOnCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(RunsOn, EveryRowOfTheTableHasACase) {
    for (const RunsOnRow& row : RunsOnRows()) {
        const bool covered = std::ranges::any_of(kCases, [&](const Case& c) {
            if (c.derived || c.mask != 0) return false;
            if (row.family == RomFamily::EmuTos) return c.image == Image::EmuTosPlain && c.size == row.sizeKib * kKiB;
            const bool stBook = c.gemdosDate == 0x186A;
            return c.image == Image::Tos && c.version == row.version && stBook == (row.family == RomFamily::StBook);
        });
        EXPECT_TRUE(covered) << row.machines << " " << row.version << " " << row.sizeKib;
    }
}

TEST(RunsOn, SaysTheSentenceForPeople) {
    const Bytes tos162 = ImageOf(Image::Tos, 0x0162, 0xE00000, 256 * kKiB, 0x1786, 0);
    EXPECT_EQ(RunsOnOf(RomKind::Tos, tos162, tos162.size())->text,
              "STE (real hardware); in Hatari, choose the machine type ste.");
    const Bytes emutos = ImageOf(Image::EmuTosWithMask, 0x0206, 0xE00000, 1024 * kKiB, 0x1786, 0x000F);
    EXPECT_EQ(RunsOnOf(RomKind::EmuTos, emutos, emutos.size())->text,
              "Emulators only, not real hardware: ST, Mega ST, STE, Mega STE, TT and Falcon; in Hatari, choose the "
              "machine type falcon.");
    const Bytes unknown = ImageOf(Image::Tos, 0x0308, 0xE00000, 512 * kKiB, 0x1786, 0);
    EXPECT_EQ(RunsOnOf(RomKind::Tos, unknown, unknown.size())->text,
              "TT (real hardware); in Hatari, choose the machine type tt (derived from the header: version 3.x, which "
              "Hatari runs as a TT only (hatari/hatari src/tos.c @e77819f73a30 l.857-868)).");
    // ARAnyM is an emulator, never real hardware.
    const Bytes aranym = ImageOf(Image::EmuTosWithMask, 0x0206, 0xE00000, 512 * kKiB, 0x1786, 0x010C);
    EXPECT_EQ(RunsOnOf(RomKind::EmuTos, aranym, aranym.size())->text,
              "TT and Falcon (real hardware), and the emulator ARAnyM; in Hatari, choose the machine type tt.");
    const Bytes aranymOnly = ImageOf(Image::EmuTosWithMask, 0x0206, 0xFC0000, 192 * kKiB, 0x1786, 0x0100);
    EXPECT_EQ(RunsOnOf(RomKind::EmuTos, aranymOnly, aranymOnly.size())->text,
              "The emulator ARAnyM; no Hatari machine type is confirmed for it.");
    const Bytes stBook = ImageOf(Image::Tos, 0x0206, 0xE00000, 256 * kKiB, 0x186A, 0);
    EXPECT_EQ(RunsOnOf(RomKind::Tos, stBook, stBook.size())->text,
              "ST Book (real hardware); no Hatari machine type is confirmed for it.");
}

TEST(RunsOn, WhatIsNoImageRunsNowhere) {
    // An unknown version at a base no ROM TOS has.
    const Bytes oddBase = ImageOf(Image::Tos, 0x0500, 0xFA0000, 192 * kKiB, 0x1786, 0);
    EXPECT_FALSE(RunsOnOf(RomKind::Tos, oddBase, oddBase.size()).has_value());
    // An unknown version at the high base, larger than real hardware takes.
    const Bytes huge = ImageOf(Image::Tos, 0x0500, 0xE00000, 1024 * kKiB, 0x1786, 0);
    EXPECT_FALSE(RunsOnOf(RomKind::Tos, huge, huge.size()).has_value());

    const Catalogue& catalogue = BuiltInCatalogue();
    EXPECT_FALSE(ReportDump(catalogue, testing::Noise(192 * kKiB), true).runsOn.has_value());
    const Bytes tt = testing::TosImage(512 * kKiB, {.version = 0x0306});
    EXPECT_FALSE(ReportDump(catalogue, testing::Lane(tt, 4, 1), true).runsOn.has_value()) << "a chip file";
    EXPECT_FALSE(ReportDump(catalogue, testing::ByteSwapped(tt), true).runsOn.has_value());
    EXPECT_FALSE(ReportDump(catalogue, tt, false).runsOn.has_value()) << "a file too large to check";
}

TEST(RunsOn, APartOfAnImageRunsNowhere) {
    const Bytes tos206 = testing::TosImage(256 * kKiB, {.version = 0x0206});
    const Catalogue& catalogue = BuiltInCatalogue();
    // Shorter than Hatari loads at all (hatari/hatari src/tos.c l.983-990).
    EXPECT_FALSE(ReportDump(catalogue, Bytes(tos206.begin(), tos206.begin() + 32), true).runsOn.has_value());
    // Cut short: an odd size, and an under-dump.
    EXPECT_FALSE(ReportDump(catalogue, Bytes(tos206.begin(), tos206.begin() + 200000), true).runsOn.has_value());
    EXPECT_FALSE(ReportDump(catalogue, Bytes(tos206.begin(), tos206.end() - 4096), true).runsOn.has_value());
    EXPECT_TRUE(ReportDump(catalogue, tos206, true).runsOn.has_value());
}

TEST(RunsOn, AnOverDumpIsTheImageItHolds) {
    // An EmuTOS 192 KiB read twice over is a 384 KiB file, but runs as 192 KiB.
    const Bytes emutos = ImageOf(Image::EmuTosPlain, 0x0206, 0xFC0000, 192 * kKiB, 0x1786, 0);
    const DumpReport report = ReportDump(BuiltInCatalogue(), testing::Repeated(emutos, 384 * kKiB), true);
    ASSERT_TRUE(report.runsOn.has_value());
    EXPECT_EQ(report.runsOn->machines, (Machines{"ST", "Mega ST"}));
    EXPECT_FALSE(report.runsOn->derived);
}

}  // namespace
}  // namespace quenlow
