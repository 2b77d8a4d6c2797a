#include "inspect/dump/DumpReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "inspect/header/HeaderLayout.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/RomChecksums.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using namespace testing;
using Optional = std::optional<std::string>;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RomChecksums, CheckValues) {
    EXPECT_EQ(Crc16Xmodem(AsBytes("123456789")), 0x31C3);
    EXPECT_EQ(Crc32(AsBytes("123456789")), 0xCBF43926u);
}

TEST(RomChecksums, ASealedLaneChecksToZeroAndAChangedByteFailsOnlyItsLane) {
    const Bytes sealed = SealChips(Noise(4 * kKiB), 4);
    EXPECT_EQ(FailingLanes(sealed, 4), std::vector<int>{});
    Bytes changed = sealed;
    changed[1001] ^= 0x40;  // lane 1001 % 4
    EXPECT_EQ(FailingLanes(changed, 4), std::vector<int>{1});
}

TEST(DumpReport, HashesOfTheWholeFile) {
    const DumpReport report = ReportDump(AsBytes("abc"), true);
    ASSERT_TRUE(report.hashes);
    EXPECT_EQ(report.hashes->crc32, "352441c2");
    EXPECT_EQ(report.hashes->md5, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(report.hashes->sha1, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

Bytes Broken(Bytes image, std::initializer_list<std::size_t> offsets) {
    for (const std::size_t at : offsets) image.at(at) ^= 0x01;
    return image;
}

Bytes Shortened(Bytes image, std::size_t by) {
    image.resize(image.size() - by);
    return image;
}

Bytes First(const Bytes& image, std::size_t size) { return {image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size)}; }

Bytes RamTos() {
    Bytes image = Noise(300 * kKiB);
    for (int i = 0; i < 4; ++i) image[header::kBranch + i] = static_cast<std::uint8_t>(header::kRamTosStart >> (24 - 8 * i));
    return image;
}

const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0007}), 2);
const Bytes kTos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000, .osConf = 0x0000});
const Bytes kTos404 = SealChips(TosImage(512 * kKiB, {.version = 0x0404, .osConf = 0x0003}), 1);

struct ReportCase {
    const char* name;
    Bytes bytes;
    std::string_view kind;
    Optional base, video;
    std::optional<int> countryCode;
    Optional machine, emuTosVersion;
    std::string_view romCrc;
    std::vector<int> badChips;
    std::vector<std::string_view> problems;
};

const ReportCase kReportCases[] = {
    {"TOS 2.06, both chips good", kTos206, "tos", "E00000", "PAL", 3, "STE/Mega STE", {}, "good", {}, {}},
    {"TOS 2.06, the odd chip changed", Broken(kTos206, {0x1001}), "tos", "E00000", "PAL", 3, "STE/Mega STE", {},
     "bad", {1}, {"bad-rom-crc"}},
    {"TOS 2.05", SealChips(TosImage(256 * kKiB, {.version = 0x0205, .osConf = 0x0005}), 2), "tos", "E00000", "PAL",
     2, "Mega STE", {}, "good", {}, {}},
    {"ST Book: one checksum over the whole image",
     SealChips(TosImage(256 * kKiB, {.gemdosDate = header::kStBookGemdosDate}), 1), "tos", "E00000", "PAL", 3,
     "ST Book", {}, "good", {}, {}},
    {"TT, chips 0 and 2 of 4 changed",
     Broken(SealChips(TosImage(512 * kKiB, {.version = 0x0306, .osConf = 0x0002}), 4), {0x800, 0x1002}), "tos",
     "E00000", "NTSC", 1, "TT", {}, "bad", {0, 2}, {"bad-rom-crc"}},
    {"Falcon", kTos404, "tos", "E00000", "PAL", 1, "Falcon", {}, "good", {}, {}},
    {"TOS 1.04 stores no checksum", kTos104, "tos", "FC0000", "NTSC", 0, "ST/Mega ST", {}, "none", {}, {}},
    {"a base of more than six digits", TosImage(192 * kKiB, {.version = 0x0104, .base = 0x7FC0000}), "tos",
     "7FC0000", "PAL", 3, "ST/Mega ST", {}, "none", {}, {}},
    {"EmuTOS 1024k with its extended header", EmuTosImage(1024 * kKiB, 0x010F, "1.3"), "emutos", "E00000", "PAL",
     127, "ST/STE/TT/Falcon/ARAnyM", "1.3", "none", {}, {}},
    {"EmuTOS snapshot, the version at the very end",
     EmuTosImage(512 * kKiB, 0x0001, "20260613", 512 * kKiB - 9), "emutos", "E00000", "PAL", 127, "ST",
     "20260613", "none", {}, {}},
    {"EmuTOS, version offset outside the file", EmuTosImage(256 * kKiB, 0x0002, "1.3", 256 * kKiB), "emutos",
     "E00000", "PAL", 127, "STE", {}, "none", {}, {}},
    {"EmuTOS, version offset far outside the file", EmuTosImage(256 * kKiB, 0x0002, "1.3", 0xFFFFFFFF), "emutos",
     "E00000", "PAL", 127, "STE", {}, "none", {}, {}},
    {"EmuTOS, no NUL before the end of the file",
     [] {
         Bytes image = EmuTosImage(256 * kKiB, 0x0002, "", 256 * kKiB - 3);
         image[256 * kKiB - 3] = image[256 * kKiB - 2] = image[256 * kKiB - 1] = '1';
         return image;
     }(),
     "emutos", "E00000", "PAL", 127, "STE", {}, "none", {}, {}},
    {"EmuTOS, no NUL within reach", EmuTosImage(256 * kKiB, 0x0002, std::string(40, '1')), "emutos", "E00000",
     "PAL", 127, "STE", {}, "none", {}, {}},
    {"EmuTOS, a version of unprintable bytes", EmuTosImage(256 * kKiB, 0x0002, "1.\x01"), "emutos", "E00000", "PAL",
     127, "STE", {}, "none", {}, {}},
    {"EmuTOS before the extended header", [] {
         Bytes image = EmuTosImage(192 * kKiB, 0x0001, "1.3", 0x100, 0x0007);
         image[header::kOsxhTag] = 0;
         return image;
     }(),
     "emutos", "E00000", "PAL", 3, {}, {}, "none", {}, {}},
    {"a RAM TOS", RamTos(), "ram-tos", {}, {}, {}, {}, {}, "none", {}, {}},
    {"byte-swapped", ByteSwapped(kTos206), "unknown", {}, {}, {}, {}, {}, "none", {}, {"byte-swapped"}},
    {"the even chip of two", Lane(kTos206, 2, 0), "unknown", {}, {}, {}, {}, {}, "none", {}, {"split-chip"}},
    {"the odd chip of two", Lane(kTos206, 2, 1), "unknown", {}, {}, {}, {}, {}, "none", {}, {"split-chip"}},
    {"one chip of six", Lane(First(kTos104, 64 * kKiB), 2, 0), "unknown", {}, {}, {}, {}, {}, "none", {},
     {"split-chip"}},
    {"over-dump: the first copy's chips are checked", Repeated(kTos206, 512 * kKiB), "tos", "E00000", "PAL", 3,
     "STE/Mega STE", {}, "good", {}, {"over-dump"}},
    {"over-dump of a size that is no multiple", Repeated(kTos104, 256 * kKiB), "tos", "FC0000", "NTSC", 0,
     "ST/Mega ST", {}, "none", {}, {"over-dump"}},
    {"under-dump: one byte short", Shortened(kTos404, 1), "tos", "E00000", "PAL", 1, "Falcon", {}, "none", {},
     {"under-dump"}},
    {"odd size", TosImage(300000), "tos", "E00000", "PAL", 3, "STE/Mega STE", {}, "none", {}, {"odd-size"}},
    {"a header cut short", First(kTos206, 5), "tos", {}, {}, {}, "STE/Mega STE", {}, "none", {},
     {"odd-size"}},
    {"noise", Noise(128 * kKiB, 7), "unknown", {}, {}, {}, {}, {}, "none", {}, {"not-tos"}},
    {"an empty file", Bytes{}, "unknown", {}, {}, {}, {}, {}, "none", {}, {"not-tos"}},
};

TEST(DumpReport, EachKindOfDump) {
    for (const auto& c : kReportCases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(c.bytes, true);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.base, c.base);
        EXPECT_EQ(report.video, c.video);
        EXPECT_EQ(report.countryCode, c.countryCode);
        EXPECT_EQ(report.machine, c.machine);
        EXPECT_EQ(report.emuTosVersion, c.emuTosVersion);
        EXPECT_EQ(report.romCrc, c.romCrc);
        EXPECT_EQ(report.badChips, c.badChips);
        std::vector<std::string_view> codes;
        for (const auto& problem : report.problems) {
            codes.push_back(problem.code);
            EXPECT_FALSE(problem.text.empty());
        }
        EXPECT_EQ(codes, c.problems);
        EXPECT_TRUE(report.hashes);
        EXPECT_TRUE(report.known.empty());
    }
}

TEST(DumpReport, ProblemTextsSayWhatToDo) {
    const struct {
        Bytes bytes;
        const char* says;
    } cases[] = {
        {ByteSwapped(kTos206), "swap every pair of bytes"},
        {Lane(kTos206, 2, 1), "half of a 256 KiB image or a quarter of a 512 KiB image, and starts 2E 06 as the odd "
                              "bytes"},
        {Repeated(kTos206, 512 * kKiB), "a 256 KiB image repeated to fill 512 KiB: keep only its first 262144 bytes"},
        {Shortened(kTos404, 3), "3 bytes short of a 512 KiB image"},
        {Broken(kTos206, {0x1000, 0x1001}), "chip 0 (the even bytes) and chip 1 (the odd bytes) does not match"},
    };
    for (const auto& c : cases) {
        const DumpReport report = ReportDump(c.bytes, true);
        ASSERT_FALSE(report.problems.empty()) << c.says;
        EXPECT_NE(report.problems.back().text.find(c.says), std::string::npos) << report.problems.back().text;
    }
}

TEST(DumpReport, CountryCodes) {
    EXPECT_EQ(CountryOfCode(0), "US");
    EXPECT_EQ(CountryOfCode(8), "CH-DE");
    EXPECT_EQ(CountryOfCode(19), "RU");
    EXPECT_EQ(CountryOfCode(127), "all");
    EXPECT_EQ(CountryOfCode(18), std::nullopt);
}

TEST(DumpReport, ALargerFileIsReportedFromItsHeadWithoutHashes) {
    const Bytes head = TosImage(kDumpReadLimit);
    const DumpReport report = ReportDump(head, false);
    EXPECT_EQ(report.kind, "tos");
    EXPECT_EQ(report.base, "E00000");
    EXPECT_FALSE(report.hashes);
    EXPECT_EQ(report.romCrc, "none");
    ASSERT_EQ(report.problems.size(), 1u);
    EXPECT_EQ(report.problems[0].code, "too-large");
}

const KnownDump& Row(std::string_view version, std::string_view country, std::string_view source) {
    for (const auto& row : KnownDumps())
        if (row.version == version && row.country == country && row.source.starts_with(source)) return row;
    throw std::runtime_error("no such row in the catalogue");
}

TEST(KnownDumps, TheCatalogueIsBuiltInWithItsSources) {
    for (const auto& row : KnownDumps()) {
        EXPECT_FALSE(row.source.empty());
        EXPECT_FALSE(row.crc32.empty() && row.md5.empty() && row.sha1.empty());
    }
}

TEST(KnownDumps, AFileMatchesByItsSizeAndAnyHash) {
    const KnownDump& mame = Row("1.04", "uk", "mamedev");
    const KnownDump& batocera = Row("1.04", "uk", "batocera");
    using Found = std::vector<const KnownDump*>;
    EXPECT_EQ(FindKnownDumps(mame.size, mame.crc32, "", ""), Found{&mame});
    EXPECT_EQ(FindKnownDumps(mame.size, "", "", mame.sha1), Found{&mame});
    EXPECT_EQ(FindKnownDumps(batocera.size, "", batocera.md5, ""), Found{&batocera});
    // One image that two sources list, one by CRC-32, the other by MD5.
    EXPECT_EQ(FindKnownDumps(mame.size, mame.crc32, batocera.md5, "0"), (Found{&mame, &batocera}));
    EXPECT_EQ(FindKnownDumps(mame.size + 1, mame.crc32, batocera.md5, mame.sha1), Found{});
    EXPECT_EQ(FindKnownDumps(mame.size, "", "", ""), Found{});
}

TEST(DumpReport, AKnownDumpIsFoundFromTheFile) {
    const KnownDump& row = Row("1.04", "uk", "mamedev");
    Bytes image = TosImage(row.size, {.version = 0x0104, .base = 0xFC0000});
    ForceCrc32(image, row.size - 4, static_cast<std::uint32_t>(std::stoul(std::string(row.crc32), nullptr, 16)));
    const DumpReport report = ReportDump(image, true);
    ASSERT_EQ(report.known.size(), 1u);
    EXPECT_EQ(report.known[0], &row);
    EXPECT_TRUE(report.problems.empty());
}

TEST(DumpReport, AKnownBadDumpSaysSo) {
    const KnownDump& row = Row("4.00", "", "mamedev/mame src/mess");
    ASSERT_TRUE(row.badDump);
    Bytes image = Shortened(kTos404, 1);
    ForceCrc32(image, 0x1000, static_cast<std::uint32_t>(std::stoul(std::string(row.crc32), nullptr, 16)));
    const DumpReport report = ReportDump(image, true);
    ASSERT_EQ(report.known.size(), 1u);
    ASSERT_EQ(report.problems.size(), 2u);
    EXPECT_EQ(report.problems[0].code, "under-dump");
    EXPECT_EQ(report.problems[1].code, "known-bad-dump");
}

TEST(DumpReport, AFileNoLargerThanTheLimitIsReadWholeAndTheBufferServesTheNextFile) {
    TempFolder folder;
    const auto large = folder.Write("large.img", TosImage(64));
    std::filesystem::resize_file(large, kDumpReadLimit + 1);
    const auto limit = folder.Write("limit.img", Repeated(kTos104, kDumpReadLimit));
    const auto small = folder.Write("small.img", Bytes{'a', 'b', 'c'});

    std::vector<std::uint8_t> buffer;
    const auto report = [&](const std::filesystem::path& file) { return ReportDumpOfFile(file.u16string(), buffer); };
    EXPECT_FALSE(report(large).hashes);
    const DumpReport atLimit = report(limit);
    ASSERT_TRUE(atLimit.hashes);
    EXPECT_EQ(atLimit.problems[0].code, "over-dump");
    const DumpReport last = report(small);
    ASSERT_TRUE(last.hashes);
    EXPECT_EQ(last.hashes->crc32, "352441c2");
}

}  // namespace
}  // namespace quenlow
