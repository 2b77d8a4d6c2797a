#include "inspect/dump/DumpReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "inspect/dump/ChipFiles.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/KnownDumps.h"
#include "inspect/dump/ReportText.h"
#include "inspect/header/HeaderLayout.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using namespace testing;
using Optional = std::optional<std::string>;
using Codes = std::vector<std::string_view>;

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Codes ProblemCodes(const DumpReport& report) {
    Codes codes;
    for (const auto& problem : report.problems) codes.push_back(NameOf(problem.code));
    return codes;
}

TEST(DumpReport, HashesOfTheWholeFile) {
    const DumpReport report = ReportDump(BuiltInCatalogue(), AsBytes("abc"), true);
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

Bytes Followed(Bytes image, std::size_t size, std::uint8_t fill) {
    image.resize(size, fill);
    return image;
}

Bytes RamTos() {
    Bytes image = Noise(300 * kKiB);
    for (int i = 0; i < 4; ++i) image[header::kBranch + i] = static_cast<std::uint8_t>(header::kRamTosStart >> (24 - 8 * i));
    return image;
}

// A 256 KiB image whose second half starts as a copy of the first but
// differs after its first KiB: no over-dump.
Bytes AlmostRepeated(const Bytes& image) {
    Bytes bytes = image;
    bytes.insert(bytes.end(), image.begin(), image.begin() + 1024);
    const Bytes rest = Noise(image.size() - 1024, 99);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0007}), 2);
const Bytes kTos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000, .osConf = 0x0000});
const Bytes kTos404 = SealChips(TosImage(512 * kKiB, {.version = 0x0404, .osConf = 0x0003}), 1);
const Bytes kTos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306, .osConf = 0x0002}), 4);

struct ReportCase {
    const char* name;
    Bytes bytes;
    RomKind kind;
    Optional base, video;
    std::optional<int> countryCode;
    Optional machine, emuTosVersion;
    RomCrc romCrc;
    std::vector<int> badChips;
    Codes problems;
};

const ReportCase kReportCases[] = {
    {"TOS 2.06, both chips good", kTos206, RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {}, RomCrc::Good, {}, {}},
    {"TOS 2.06, the odd chip changed", Broken(kTos206, {0x1001}), RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {},
     RomCrc::Bad, {1}, {"bad-rom-crc"}},
    {"TOS 2.05", SealChips(TosImage(256 * kKiB, {.version = 0x0205, .osConf = 0x0005}), 2), RomKind::Tos, "E00000",
     "PAL", 2, "Mega STE", {}, RomCrc::Good, {}, {}},
    {"ST Book: one checksum over the whole image",
     SealChips(TosImage(256 * kKiB, {.gemdosDate = header::kStBookGemdosDate}), 1), RomKind::Tos, "E00000", "PAL", 3,
     "ST Book", {}, RomCrc::Good, {}, {}},
    {"TT, chips 0 and 2 of 4 changed", Broken(kTos306, {0x800, 0x1002}), RomKind::Tos, "E00000", "NTSC", 1, "TT", {},
     RomCrc::Bad, {0, 2}, {"bad-rom-crc"}},
    {"Falcon", kTos404, RomKind::Tos, "E00000", "PAL", 1, "Falcon", {}, RomCrc::Good, {}, {}},
    {"TOS 1.04 stores no checksum", kTos104, RomKind::Tos, "FC0000", "NTSC", 0, "ST/Mega ST", {}, RomCrc::None, {}, {}},
    {"a base of more than six digits", TosImage(192 * kKiB, {.version = 0x0104, .base = 0x7FC0000}), RomKind::Tos,
     "7FC0000", "PAL", 3, "ST/Mega ST", {}, RomCrc::None, {}, {}},
    {"EmuTOS 1024k with its extended header", EmuTosImage(1024 * kKiB, 0x010F, "1.3"), RomKind::EmuTos, "E00000",
     "PAL", 127, "ST/STE/TT/Falcon/ARAnyM", "1.3", RomCrc::None, {}, {}},
    {"EmuTOS, every machine bit set", EmuTosImage(256 * kKiB, 0xFFFF, "1.3"), RomKind::EmuTos, "E00000", "PAL", 127,
     "ST/STE/TT/Falcon/FireBee/ColdFire board/Amiga/ARAnyM", "1.3", RomCrc::None, {}, {}},
    {"EmuTOS snapshot, the version at the very end", EmuTosImage(512 * kKiB, 0x0001, "20260613", 512 * kKiB - 9),
     RomKind::EmuTos, "E00000", "PAL", 127, "ST", "20260613", RomCrc::None, {}, {}},
    {"EmuTOS, version offset outside the file", EmuTosImage(256 * kKiB, 0x0002, "1.3", 256 * kKiB), RomKind::EmuTos,
     "E00000", "PAL", 127, "STE", {}, RomCrc::None, {}, {}},
    {"EmuTOS, version offset far outside the file", EmuTosImage(256 * kKiB, 0x0002, "1.3", 0xFFFFFFFF),
     RomKind::EmuTos, "E00000", "PAL", 127, "STE", {}, RomCrc::None, {}, {}},
    {"EmuTOS, no NUL before the end of the file",
     [] {
         Bytes image = EmuTosImage(256 * kKiB, 0x0002, "", 256 * kKiB - 3);
         image[256 * kKiB - 3] = image[256 * kKiB - 2] = image[256 * kKiB - 1] = '1';
         return image;
     }(),
     RomKind::EmuTos, "E00000", "PAL", 127, "STE", {}, RomCrc::None, {}, {}},
    {"EmuTOS, no NUL within reach", EmuTosImage(256 * kKiB, 0x0002, std::string(40, '1')), RomKind::EmuTos, "E00000",
     "PAL", 127, "STE", {}, RomCrc::None, {}, {}},
    {"EmuTOS, a version of unprintable bytes", EmuTosImage(256 * kKiB, 0x0002, "1.\x01"), RomKind::EmuTos, "E00000",
     "PAL", 127, "STE", {}, RomCrc::None, {}, {}},
    {"EmuTOS before the extended header",
     [] {
         Bytes image = EmuTosImage(192 * kKiB, 0x0001, "1.3", 0x100, 0x0007);
         image[header::kOsxhTag] = 0;
         return image;
     }(),
     RomKind::EmuTos, "E00000", "PAL", 3, {}, {}, RomCrc::None, {}, {}},
    {"EmuTOS ending in blank fill of its own", Followed(EmuTosImage(200 * kKiB, 0x0002, "1.3"), 256 * kKiB, 0xFF),
     RomKind::EmuTos, "E00000", "PAL", 127, "STE", "1.3", RomCrc::None, {}, {}},
    {"a RAM TOS", RamTos(), RomKind::RamTos, {}, {}, {}, {}, {}, RomCrc::None, {}, {}},
    {"byte-swapped", ByteSwapped(kTos206), RomKind::Unknown, {}, {}, {}, {}, {}, RomCrc::None, {}, {"byte-swapped"}},
    {"byte-swapped TOS 1.04", ByteSwapped(kTos104), RomKind::Unknown, {}, {}, {}, {}, {}, RomCrc::None, {},
     {"byte-swapped"}},
    {"over-dump: the first copy's chips are checked", Repeated(kTos206, 512 * kKiB), RomKind::Tos, "E00000", "PAL", 3,
     "STE/Mega STE", {}, RomCrc::Good, {}, {"over-dump"}},
    {"over-dump of a size that is no multiple", Repeated(kTos104, 256 * kKiB), RomKind::Tos, "FC0000", "NTSC", 0,
     "ST/Mega ST", {}, RomCrc::None, {}, {"over-dump"}},
    {"copies that agree for a KiB are no over-dump", AlmostRepeated(kTos206), RomKind::Tos, "E00000", "PAL", 3,
     "STE/Mega STE", {}, RomCrc::Unchecked, {}, {"extra-data"}},
    // A copy that differs in its very last byte is no copy.
    {"copies that differ in their last byte", [] { Bytes b = Repeated(kTos206, 512 * kKiB); b.back() ^= 1; return b; }(),
     RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {}, RomCrc::Unchecked, {}, {"extra-data"}},
    // More than the image its header names, and no copy or blank after it.
    {"TOS 1.04 followed by 64 KiB of other data",
     [] { Bytes b = kTos104; const Bytes n = Noise(64 * kKiB, 3); b.insert(b.end(), n.begin(), n.end()); return b; }(),
     RomKind::Tos, "FC0000", "NTSC", 0, "ST/Mega ST", {}, RomCrc::None, {}, {"extra-data"}},
    {"two different TOS 2.06 images",
     [] { Bytes b = kTos206; const Bytes other = SealChips(TosImage(256 * kKiB, {.gemdosDate = 0x1234}), 2);
          b.insert(b.end(), other.begin(), other.end()); return b; }(),
     RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {}, RomCrc::Unchecked, {}, {"extra-data"}},
    {"TOS 1.04 followed by blank fill", Followed(kTos104, 256 * kKiB, 0xFF), RomKind::Tos, "FC0000", "NTSC", 0,
     "ST/Mega ST", {}, RomCrc::None, {}, {"blank-fill"}},
    {"TOS 2.06 followed by zeros: its chips are checked", Followed(kTos206, 512 * kKiB, 0x00), RomKind::Tos, "E00000",
     "PAL", 3, "STE/Mega STE", {}, RomCrc::Good, {}, {"blank-fill"}},
    {"under-dump: a Falcon image one byte short", Shortened(kTos404, 1), RomKind::Tos, "E00000", "PAL", 1, "Falcon",
     {}, RomCrc::Unchecked, {}, {"under-dump"}},
    {"under-dump: TOS 2.06", Shortened(kTos206, 100), RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {},
     RomCrc::Unchecked, {}, {"under-dump"}},
    {"under-dump: TOS 1.04 stores no checksum", Shortened(kTos104, 100), RomKind::Tos, "FC0000", "NTSC", 0,
     "ST/Mega ST", {}, RomCrc::None, {}, {"under-dump"}},
    {"larger than the image: TOS 2.06", TosImage(300000), RomKind::Tos, "E00000", "PAL", 3, "STE/Mega STE", {},
     RomCrc::Unchecked, {}, {"extra-data"}},
    {"odd size: TT", Shortened(kTos306, 100000), RomKind::Tos, "E00000", "NTSC", 1, "TT", {}, RomCrc::Unchecked, {},
     {"odd-size"}},
    {"a header cut short", First(kTos206, 5), RomKind::Tos, {}, {}, {}, "STE/Mega STE", {}, RomCrc::Unchecked, {},
     {"odd-size"}},
    {"noise of no chip's size", Noise(100 * kKiB, 7), RomKind::Unknown, {}, {}, {}, {}, {}, RomCrc::None, {},
     {"not-tos"}},
    {"noise of a chip's size", Noise(128 * kKiB, 7), RomKind::Unknown, {}, {}, {}, {}, {}, RomCrc::None, {},
     {"split-chip"}},
    {"an empty file", Bytes{}, RomKind::Unknown, {}, {}, {}, {}, {}, RomCrc::None, {}, {"not-tos"}},
};

TEST(DumpReport, EachKindOfDump) {
    for (const auto& c : kReportCases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.base, c.base);
        EXPECT_EQ(report.video, c.video);
        EXPECT_EQ(report.countryCode, c.countryCode);
        EXPECT_EQ(report.machine, c.machine);
        EXPECT_EQ(report.emuTosVersion, c.emuTosVersion);
        EXPECT_EQ(NameOf(report.romCrc), NameOf(c.romCrc));
        EXPECT_EQ(report.badChips, c.badChips);
        EXPECT_EQ(ProblemCodes(report), c.problems);
        for (const auto& problem : report.problems) EXPECT_FALSE(problem.text.empty());
        EXPECT_TRUE(report.hashes);
        EXPECT_TRUE(report.known.empty());
        EXPECT_FALSE(report.knownRepaired);
    }
}

// Each bit of EmuTOS's machine mask alone, with the machine it names.
TEST(DumpReport, EachEmuTosMachineBit) {
    const char* const machines[16] = {"ST", "STE", "TT", "Falcon", "FireBee", "ColdFire board", "Amiga", nullptr,
                                      "ARAnyM"};
    for (int bit = 0; bit < 16; ++bit) {
        const DumpReport report =
            ReportDump(BuiltInCatalogue(), EmuTosImage(256 * kKiB, static_cast<std::uint16_t>(1u << bit), "1.3"), true);
        EXPECT_EQ(report.machine, machines[bit] ? Optional(machines[bit]) : std::nullopt) << "bit " << bit;
    }
}

// Headers typed byte by byte, with no names from the program's header
// layout: a wrong offset or constant there cannot hide in the fixture.
constexpr std::uint8_t kTos206Head[] = {
    0x60, 0x2E, 0x02, 0x06,  // bra.s over the header; TOS 2.06
    0x00, 0xE0, 0x00, 0x30,  // reset handler
    0x00, 0xE0, 0x00, 0x00,  // OS base
    0x00, 0xE0, 0x00, 0x30,  // end of the OS's memory
    0x00, 0x00, 0x00, 0x00,  // reserved
    0x00, 0xE0, 0x00, 0x00,  // GEM's parameter block
    0x11, 0x14, 0x19, 0x91,  // built 14 November 1991
    0x00, 0x07,              // UK, PAL
    0x17, 0x6E,              // the same date for GEMDOS
};
constexpr std::uint8_t kStBookHead[] = {
    0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x30,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x03, 0x10, 0x19, 0x92,
    0x00, 0x01,  // US, PAL
    0x18, 0x6A,  // 10 March 1992: the ST Book's TOS, a 2.06 header
};
constexpr std::uint8_t kEmuTosHead[] = {
    0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x30,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x09, 0x15, 0x20, 0x24,
    0x00, 0xFF,              // all countries, PAL
    0x59, 0x2F,              // 15 September 2024
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    'E',  'T',  'O',  'S',   // the EmuTOS tag
    0x00, 0x00, 0x00, 0x00,
    'O',  'S',  'X',  'H',   // the extended header
    0x00, 0x00, 0x00, 0x20,  // its size
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00,  // the version text at 0x100
    0x00, 0x00, 0x00, 0x00,
    0x00, 0x0A,              // STE and Falcon
};

template <std::size_t N>
Bytes ImageWithHead(const std::uint8_t (&head)[N], std::size_t size) {
    Bytes image = Noise(size, 3);
    std::copy(std::begin(head), std::end(head), image.begin());
    return image;
}

TEST(DumpReport, HeadersTypedByteByByte) {
    Bytes emuTos = ImageWithHead(kEmuTosHead, 256 * kKiB);
    const char version[] = "1.3.1";
    std::copy(std::begin(version), std::end(version), emuTos.begin() + 0x100);
    const struct {
        const char* name;
        Bytes bytes;
        RomKind kind;
        const char* machine;
        int countryCode;
        Optional emuTosVersion;
        RomCrc romCrc;
    } cases[] = {
        {"TOS 2.06", SealChips(ImageWithHead(kTos206Head, 256 * kKiB), 2), RomKind::Tos, "STE/Mega STE", 3, {},
         RomCrc::Good},
        {"ST Book", SealChips(ImageWithHead(kStBookHead, 256 * kKiB), 1), RomKind::Tos, "ST Book", 0, {}, RomCrc::Good},
        {"EmuTOS", emuTos, RomKind::EmuTos, "STE/Falcon", 127, "1.3.1", RomCrc::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        EXPECT_EQ(report.kind, c.kind);
        EXPECT_EQ(report.machine, c.machine);
        EXPECT_EQ(report.countryCode, c.countryCode);
        EXPECT_EQ(report.base, "E00000");
        EXPECT_EQ(report.emuTosVersion, c.emuTosVersion);
        EXPECT_EQ(NameOf(report.romCrc), NameOf(c.romCrc));
        EXPECT_EQ(ProblemCodes(report), Codes{});
    }
}

// EmuTOS for the first STs, typed byte by byte: at 0xFC0000 its header names
// a 192 KiB image, whatever its version word (which for Atari's TOS would
// name 256 KiB).
constexpr std::uint8_t kEmuTos192Head[] = {
    0x60, 0x2E, 0x02, 0x06, 0x00, 0xFC, 0x00, 0x30, 0x00, 0xFC, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x30,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x00, 0x09, 0x15, 0x20, 0x24,
    0x00, 0x07,  // UK, PAL
    0x59, 0x2F,  // 15 September 2024
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    'E',  'T',  'O',  'S',  // the EmuTOS tag
};

// Blank fill after the image the header names is blank fill whatever made
// the image. EmuTOS at 0xE00000 names no size and pads its images with 00:
// FF after one of its sizes is fill, 00 may be its own.
// An erased EPROM or a zeroed file, of any chip's or EPROM's size, is no
// chip: a blank chip's CRC-16 checks to zero as a good one's does.
TEST(DumpReport, ABlankFileIsNoChipWhateverItsChecksum) {
    for (const std::uint8_t blank : {0x00, 0xFF})
        for (const std::size_t size : {32 * kKiB, 64 * kKiB, 128 * kKiB, 256 * kKiB, 512 * kKiB, 1024 * kKiB, 2048 * kKiB}) {
            SCOPED_TRACE(std::to_string(size) + " bytes of " + std::to_string(blank));
            const DumpReport report = ReportDump(BuiltInCatalogue(), Bytes(size, blank), true);
            EXPECT_EQ(report.romCrc, RomCrc::None);
            ASSERT_EQ(report.problems.size(), 1u);
            EXPECT_EQ(report.problems[0].code, Problem::NotTos) << report.problems[0].text;
        }
}

TEST(DumpReport, BlankFillAfterTheImageTheHeaderNames) {
    // EmuTOS pads its own image with 00: those bytes belong to it.
    Bytes emuTos192 = ImageWithHead(kEmuTos192Head, 192 * kKiB);
    std::fill(emuTos192.end() - 1000, emuTos192.end(), 0x00);
    const struct {
        const char* name;
        Bytes bytes;
        Codes problems;
        std::optional<std::size_t> held;
        const char* says;
    } cases[] = {
        {"EmuTOS 192 KiB followed by FF", Followed(emuTos192, 256 * kKiB, 0xFF), {"blank-fill"}, 192 * kKiB,
         "The file holds a 192 KiB image followed by 64 KiB of blank fill (FF): keep only its first 196608 bytes."},
        {"EmuTOS 192 KiB followed by 00", Followed(emuTos192, 1024 * kKiB, 0x00), {"blank-fill"}, 192 * kKiB,
         "followed by 832 KiB of blank fill (00)"},
        {"EmuTOS 192 KiB alone", emuTos192, {}, std::nullopt, ""},
        {"EmuTOS 256 KiB followed by FF", Followed(EmuTosImage(256 * kKiB, 0x0002, "1.3"), 512 * kKiB, 0xFF),
         {"blank-fill"}, 256 * kKiB, "a 256 KiB image followed by 256 KiB of blank fill (FF)"},
        {"EmuTOS 512 KiB followed by FF", Followed(EmuTosImage(512 * kKiB, 0x0002, "1.3"), 1024 * kKiB, 0xFF),
         {"blank-fill"}, 512 * kKiB, "a 512 KiB image followed by 512 KiB of blank fill (FF)"},
        {"EmuTOS 512 KiB in a 2 MiB EPROM", Followed(EmuTosImage(512 * kKiB, 0x0002, "1.3"), 2048 * kKiB, 0xFF),
         {"blank-fill"}, 512 * kKiB, "a 512 KiB image followed by 1536 KiB of blank fill (FF)"},
        // 00 after 256 KiB is the 512 KiB image's own, and FF only after it.
        {"EmuTOS padded with 00 to 512 KiB, then FF",
         Followed(Followed(EmuTosImage(256 * kKiB, 0x0002, "1.3"), 512 * kKiB, 0x00), 1024 * kKiB, 0xFF),
         {"blank-fill"}, 512 * kKiB, "a 512 KiB image followed by 512 KiB of blank fill (FF)"},
        // A 1024 KiB image whose code fits in 512 KiB ends so: nothing tells it from fill.
        {"EmuTOS at 0xE00000 followed by 00", Followed(EmuTosImage(512 * kKiB, 0x0002, "1.3"), 1024 * kKiB, 0x00), {},
         std::nullopt, ""},
        {"TOS 1.04 followed by 00", Followed(kTos104, 256 * kKiB, 0x00), {"blank-fill"}, 192 * kKiB,
         "192 KiB image followed by 64 KiB of blank fill (00)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        EXPECT_EQ(ProblemCodes(report), c.problems);
        EXPECT_EQ(report.heldImageSize, c.held);
        for (const auto& problem : report.problems)
            EXPECT_NE(problem.text.find(c.says), std::string::npos) << problem.text;
    }
}

// Where a file of a ROM size ends short of it, by how much a file is an
// under-dump of that size and no longer an odd size: a sixteenth.
TEST(DumpReport, UnderDumpMargin) {
    const struct {
        std::size_t romSize, size;
        const char* problem;
    } cases[] = {
        {16 * kKiB, 16 * kKiB - 1023, "under-dump"}, {16 * kKiB, 16 * kKiB - 1024, "under-dump"},
        {16 * kKiB, 16 * kKiB - 1025, "odd-size"},   {512 * kKiB, 512 * kKiB - 32767, "under-dump"},
        {512 * kKiB, 512 * kKiB - 32768, "under-dump"}, {512 * kKiB, 512 * kKiB - 32769, "odd-size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const DumpReport report = ReportDump(BuiltInCatalogue(), TosImage(c.size, {.version = 0x0404}), true);
        EXPECT_EQ(ProblemCodes(report), Codes{c.problem});
        if (std::string_view(c.problem) == "under-dump") {
            EXPECT_NE(report.problems[0].text.find(" short of a " + std::to_string(c.romSize / kKiB) + " KiB image"),
                      std::string::npos)
                << report.problems[0].text;
        }
    }
}

TEST(DumpReport, OverDumpOfTheBootRom) {
    const DumpReport report =
        ReportDump(BuiltInCatalogue(), Repeated(TosImage(16 * kKiB, {.version = 0x0100}), 256 * kKiB), true);
    ASSERT_EQ(ProblemCodes(report), Codes{"over-dump"});
    EXPECT_NE(report.problems[0].text.find("a 16 KiB image repeated to fill 256 KiB: keep only its first 16384 bytes"),
              std::string::npos)
        << report.problems[0].text;
}

TEST(DumpReport, EveryChipOfEveryLayoutIsASplitChip) {
    for (const ChipLayout& layout : kChipLayouts) {
        if (ChipCount(layout) < 2) continue;
        const Bytes image = LayoutImage(layout);
        for (std::size_t chip = 0; chip < ChipCount(layout); ++chip) {
            SCOPED_TRACE(std::string(layout.images) + ", " + std::string(layout.set) + ", chip " + std::to_string(chip));
            const DumpReport report = ReportDump(BuiltInCatalogue(), ChipBytes(layout, image, chip), true);
            ASSERT_EQ(ProblemCodes(report), Codes{"split-chip"});
            const std::string& text = report.problems[0].text;
            EXPECT_NE(text.find(SetText(layout)), std::string::npos)
                << text;
            if (chip < layout.lanes) {
                // Block 0's chips hold bytes of the header: they say which chip the file is.
                EXPECT_NE(text.find("chip " + ChipName(layout, chip) + " of the "), std::string::npos) << text;
                EXPECT_EQ(text.find(" or chip "), std::string::npos) << "one chip only: " << text;
                EXPECT_EQ(text.find("checksum say so") != std::string::npos, layout.checksummed) << text;
                EXPECT_NE(text.find(std::string(layout.join)), std::string::npos) << text;
            } else {
                EXPECT_NE(text.find("possibly one chip of a split ROM"), std::string::npos) << text;
            }
        }
    }
}

TEST(DumpReport, ChipFilesTypedByteByByte) {
    // The third chip of a TT: the version's major byte, then bytes 6 and 10
    // of the header (the third bytes of the reset handler E00030 and of the
    // OS base E00000).
    Bytes ttLane2 = Noise(128 * kKiB, 5);
    ttLane2[0] = 0x03, ttLane2[1] = 0x00, ttLane2[2] = 0x00;
    // A TT's chip stores its checksum: one that fails is a bad read.
    ttLane2 = SealChips(std::move(ttLane2), 1);
    // The even chip of block 0 of a six-chip TOS 1.04: 60, 01, then bytes 4 and
    // 6 (the reset handler), then bytes 8 and 10 of the OS base FC0000.
    Bytes sixChipEven = Noise(32 * kKiB, 6);
    const std::uint8_t even[] = {0x60, 0x01, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(even), std::end(even), sixChipEven.begin());
    // The odd chip of a two-chip TOS 1.02 burnt into a 128 KiB EPROM, the
    // rest blank: 2E, 02, then bytes 5 and 7 (reset handler FC0030), then
    // bytes 9 and 11 (OS base FC0000).
    Bytes epromOdd = Noise(96 * kKiB, 7);
    const std::uint8_t odd[] = {0x2E, 0x02, 0xFC, 0x30, 0xFC, 0x00};
    std::copy(std::begin(odd), std::end(odd), epromOdd.begin());
    epromOdd.resize(128 * kKiB, 0xFF);

    const struct {
        const char* name;
        Bytes bytes;
        const char* says;
    } cases[] = {
        {"TT lane 2", ttLane2, "chip lane 2 (bytes 2, 6, 10, ..., D15-D8) of the four 128 KiB chips of a 512 KiB TOS 3.0x"},
        {"six chips, block 0 HI", sixChipEven, "chip HI (even bytes, D15-D8) of block 0 (bytes 0x00000-0x0FFFF) of the six"},
        {"six chips, block 0 HI in a 27C512", Followed(sixChipEven, 64 * kKiB, 0xFF),
         "of the six 32 KiB chips of a 192 KiB TOS 1.00-1.04 image, read as a 64 KiB EPROM with the rest blank"},
        {"six chips, block 0 HI twice", Repeated(sixChipEven, 64 * kKiB),
         "read as a 64 KiB EPROM that gives its bytes twice"},
        {"two chips in EPROMs, LO", epromOdd, "chip LO (odd bytes, D7-D0) of the two 96 KiB chips of a 192 KiB TOS 1.00-1.04 "
                                              "image, read as a 128 KiB EPROM with the rest blank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        ASSERT_EQ(ProblemCodes(report), Codes{"split-chip"});
        EXPECT_NE(report.problems[0].text.find(c.says), std::string::npos) << report.problems[0].text;
    }
}

// A chip of a set that stores checksums is checked alone: its checksum
// good, or bad with the remedy, or unchecked where its header bytes leave a
// set that stores none; a chip of such a set says none is stored.
TEST(DumpReport, AChipFileIsCheckedByTheChecksumItStores) {
    const ChipLayout& tos206 = LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips");
    const ChipLayout& tt = LayoutNamed("TOS 3.0x (TT)", "four 128 KiB chips");
    const ChipLayout& tos162 = LayoutNamed("TOS 1.06 or 1.62", "two 128 KiB chips");
    const struct {
        const char* name;
        const ChipLayout& layout;
        std::size_t chip;
        RomCrc good, bad;  // the chip as read, and with one bit flipped
    } cases[] = {
        {"TOS 2.06 HI", tos206, 0, RomCrc::Good, RomCrc::Bad},
        // Its first bytes (2E 06) are also those of TOS 1.06's LO chip, which stores none.
        {"TOS 2.06 LO", tos206, 1, RomCrc::Good, RomCrc::Unchecked},
        {"TT lane 0", tt, 0, RomCrc::Good, RomCrc::Bad},
        {"TT lane 1", tt, 1, RomCrc::Good, RomCrc::Bad},
        {"TT lane 2", tt, 2, RomCrc::Good, RomCrc::Bad},
        {"TT lane 3", tt, 3, RomCrc::Good, RomCrc::Bad},
        {"TOS 1.62 HI", tos162, 0, RomCrc::None, RomCrc::None},
        {"TOS 1.62 LO", tos162, 1, RomCrc::None, RomCrc::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes chip = Lane(LayoutImage(c.layout), c.layout.lanes, c.chip);
        const DumpReport good = ReportDump(BuiltInCatalogue(), chip, true);
        EXPECT_EQ(good.romCrc, c.good);
        EXPECT_EQ(ProblemCodes(good), Codes{"split-chip"});
        chip[5000] ^= 4;
        const DumpReport bad = ReportDump(BuiltInCatalogue(), chip, true);
        EXPECT_EQ(bad.romCrc, c.bad);
        EXPECT_NE(VerdictOf(bad), Verdict::Good);
        if (c.bad == RomCrc::Bad) {
            ASSERT_EQ(ProblemCodes(bad), (Codes{"split-chip", "bad-rom-crc"}));
            EXPECT_EQ(bad.badChips, std::vector<int>{static_cast<int>(c.chip)});
            EXPECT_NE(bad.problems[1].text.find("Read the chip again"), std::string::npos) << bad.problems[1].text;
        } else {
            EXPECT_EQ(ProblemCodes(bad), Codes{"split-chip"});
        }
        if (c.bad == RomCrc::Unchecked) {
            EXPECT_EQ(RomCrcText(bad), "unchecked (the chip's header bytes do not tell whether it is of a set that "
                                       "stores checksums)");
            EXPECT_NE(bad.problems[0].text.find("the checksum it stores fails: that chip was read badly; read it again"),
                      std::string::npos)
                << bad.problems[0].text;
        }
    }
}

// Of a file larger than the report reads, only its head is known: it is not
// called a chip read as an EPROM of the size read.
TEST(DumpReport, AFileTooLargeToReadIsNoChipOfTheSizeRead) {
    const ChipLayout& tos206 = LayoutNamed("TOS 2.05-2.07", "two 128 KiB chips");
    const Bytes head = Followed(Lane(LayoutImage(tos206), 2, 0), kDumpReadLimit, 0xFF);
    const DumpReport report = ReportDump(BuiltInCatalogue(), head, false);
    EXPECT_EQ(ProblemCodes(report), Codes{"too-large"});
    EXPECT_EQ(report.romCrc, RomCrc::None);
}

TEST(DumpReport, ProblemTextsSayWhatToDo) {
    const struct {
        Bytes bytes;
        const char* says;
    } cases[] = {
        {ByteSwapped(kTos206), "swap every pair of bytes"},
        {Lane(kTos206, 2, 1), "chip LO (odd bytes, D7-D0) of the two 128 KiB chips of a 256 KiB TOS 2.05-2.07 "
                              "image; its header bytes and its checksum say so. Interleave it byte by byte with the "
                              "other chip's file, the HI chip's byte first"},
        {Lane(First(kTos104, 64 * kKiB), 2, 0), "Interleave each block's HI and LO chips byte by byte, HI first, then "
                                                "put the three 64 KiB blocks in order"},
        {SealChips(Noise(128 * kKiB), 1), "its own checksum is good, as that of a chip of the two 128 KiB chips of a "
                                          "256 KiB TOS 2.05-2.07 image or the four 128 KiB chips of a 512 KiB TOS "
                                          "3.0x (TT) image is; which chip, its header bytes do not say"},
        {Noise(32 * kKiB), "possibly one chip of a split ROM: its size is that of one of the six 32 KiB chips of a "
                           "192 KiB TOS 1.00-1.04 image"},
        {Repeated(kTos206, 512 * kKiB), "a 256 KiB image repeated to fill 512 KiB: keep only its first 262144 bytes"},
        {Followed(kTos104, 256 * kKiB, 0xFF), "a 192 KiB image followed by 64 KiB of blank fill (FF): keep only its "
                                              "first 196608 bytes"},
        {Shortened(kTos404, 3), "3 bytes short of a 512 KiB image"},
        {Broken(kTos206, {0x1000, 0x1001}), "chip 0, HI (even bytes, D15-D8) and chip 1, LO (odd bytes, D7-D0) does "
                                            "not match"},
        {Broken(kTos404, {0x1000}), "The ROM checksum of the chip (the whole image) does not match"},
    };
    for (const auto& c : cases) {
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        ASSERT_FALSE(report.problems.empty()) << c.says;
        EXPECT_NE(report.problems.back().text.find(c.says), std::string::npos) << report.problems.back().text;
    }
}

TEST(DumpReport, ALargerFileIsReportedFromItsHeadWithoutHashes) {
    const struct {
        Bytes head;
        RomCrc romCrc;
    } cases[] = {
        {TosImage(kDumpReadLimit, {.version = 0x0104}), RomCrc::None},
        {TosImage(kDumpReadLimit, {.version = 0x0206}), RomCrc::Unchecked},
        {TosImage(kDumpReadLimit, {.version = 0x0404}), RomCrc::Unchecked},
    };
    for (const auto& c : cases) {
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.head, false);
        EXPECT_EQ(report.kind, RomKind::Tos);
        EXPECT_EQ(report.base, "E00000");
        EXPECT_FALSE(report.hashes);
        EXPECT_EQ(NameOf(report.romCrc), NameOf(c.romCrc));
        EXPECT_EQ(ProblemCodes(report), Codes{"too-large"});
    }
}

// A row of the catalogue that lists only a CRC-32, so that a synthetic file
// can be made to match it.
const KnownDump& RowWithOnlyACrc32(std::uint64_t size) {
    for (const auto& row : KnownDumps())
        if (row.size == size && row.part == "whole" && row.md5.empty() && row.sha1.empty()) return row;
    throw std::runtime_error("no row of this size lists only a CRC-32");
}

std::uint32_t Crc32Of(const KnownDump& row) { return static_cast<std::uint32_t>(std::stoul(std::string(row.crc32), nullptr, 16)); }

TEST(DumpReport, AKnownDumpIsFoundFromTheFile) {
    const KnownDump& row = RowWithOnlyACrc32(192 * kKiB);
    Bytes image = kTos104;
    ForceCrc32(image, row.size - 4, Crc32Of(row));
    const DumpReport report = ReportDump(BuiltInCatalogue(), image, true);
    ASSERT_EQ(report.known.size(), 1u);
    EXPECT_EQ(report.known[0], &row);
    EXPECT_FALSE(report.knownRepaired);
    EXPECT_TRUE(report.problems.empty());
}

TEST(DumpReport, AFaultyFileIsLookedUpOnceTheFaultIsUndone) {
    const KnownDump& row = RowWithOnlyACrc32(192 * kKiB);
    Bytes image = kTos104;
    ForceCrc32(image, row.size - 4, Crc32Of(row));
    const struct {
        const char* name;
        Bytes bytes;
        const char* repair;
        const char* how;
    } cases[] = {
        {"byte-swapped", ByteSwapped(image), "byte-swapped", "once swapped back"},
        {"over-dump", Repeated(image, 256 * kKiB), "over-dump", "once cut to its first 196608 bytes"},
        {"blank fill", Followed(image, 256 * kKiB, 0xFF), "blank-fill", "once cut to its first 196608 bytes"},
        // A 16-bit chip read swapped from a larger EPROM.
        {"byte-swapped and blank fill", ByteSwapped(Followed(image, 256 * kKiB, 0xFF)), "byte-swapped",
         "once swapped back and cut to its first 196608 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DumpReport report = ReportDump(BuiltInCatalogue(), c.bytes, true);
        EXPECT_TRUE(report.known.empty()) << "the file as it is is no known dump";
        ASSERT_TRUE(report.knownRepaired);
        EXPECT_EQ(NameOf(report.knownRepaired->repair), c.repair);
        EXPECT_EQ(report.knownRepaired->how, c.how);
        EXPECT_EQ(report.knownRepaired->known, std::vector<const KnownDump*>{&row});
        EXPECT_EQ(ProblemCodes(report), Codes{c.repair});
    }
}

TEST(DumpReport, AFileNoLargerThanTheLimitIsReadWholeAndTheBufferServesTheNextFile) {
    TempFolder folder;
    const auto large = folder.Write("large.img", TosImage(64));
    std::filesystem::resize_file(large, kDumpReadLimit + 1);
    const auto limit = folder.Write("limit.img", Repeated(kTos104, kDumpReadLimit));
    const auto small = folder.Write("small.img", Bytes{'a', 'b', 'c'});

    DumpBuffer buffer;
    const auto report = [&](const std::filesystem::path& file) {
        return ReportDumpOfFile(BuiltInCatalogue(), file.u16string(), buffer);
    };
    EXPECT_FALSE(report(large).hashes);
    const DumpReport atLimit = report(limit);
    ASSERT_TRUE(atLimit.hashes);
    EXPECT_EQ(NameOf(atLimit.problems[0].code), "over-dump");
    const DumpReport last = report(small);
    ASSERT_TRUE(last.hashes);
    EXPECT_EQ(last.hashes->crc32, "352441c2");
}

}  // namespace
}  // namespace quenlow

namespace quenlow {
namespace {

TEST(DumpVerdict, ConfirmedOnlyWhenNothingIsWrong) {
    const KnownDump row{"2.06", "DE", "ST/STE", 262144, "whole", "", "", "", "test", "", false};
    const auto report = [&](RomCrc crc, bool known, bool problem) {
        DumpReport dump;
        dump.romCrc = crc;
        if (known) dump.known.push_back(&row);
        if (problem) dump.problems.push_back({Problem::ByteSwapped, "swap it back"});
        return dump;
    };
    const struct {
        RomCrc crc;
        bool known, problem;
        Verdict verdict;
    } cases[] = {
        {RomCrc::Good, false, false, Verdict::Good},     {RomCrc::None, true, false, Verdict::Good},
        {RomCrc::Good, true, false, Verdict::Good},      {RomCrc::None, false, false, Verdict::Unconfirmed},
        {RomCrc::Unchecked, false, false, Verdict::Unconfirmed}, {RomCrc::Good, true, true, Verdict::Bad},
        {RomCrc::Bad, false, true, Verdict::Bad},        {RomCrc::None, false, true, Verdict::Bad},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VerdictOf(report(c.crc, c.known, c.problem)), c.verdict)
            << NameOf(c.crc) << " known " << c.known << " problem " << c.problem;
}

// A file is identified without the digests no row it may be lists, and
// finds exactly the rows its full report finds: among them a row whose
// CRC-32 agrees but whose SHA-1 does not, which only the SHA-1 rules out.
TEST(IdentifyDump, FindsWhatTheReportFindsWithFewerDigests) {
    const Bytes bytes = Noise(4096, 11);
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), bytes, true).hashes;
    const std::string wrong(40, '0');
    const KnownDump rows[] = {
        {"crc", "", "", 4096, "whole", hashes.crc32, "", "", "a test", "", false},
        {"md5", "", "", 4096, "whole", "", "", hashes.md5, "a test", "", false},
        {"crc, wrong sha1", "", "", 4096, "whole", hashes.crc32, wrong, "", "a test", "", false},
        {"all three", "", "", 4096, "whole", hashes.crc32, hashes.sha1, hashes.md5, "a test", "", false},
        {"sha1", "", "", 4096, "whole", "", hashes.sha1, "", "a test", "", false},
        {"wrong crc, md5", "", "", 4096, "whole", "00000000", "", hashes.md5, "a test", "", false},
        {"other size", "", "", 4097, "whole", hashes.crc32, "", "", "a test", "", false},
    };
    const Catalogue catalogue = BuiltInCatalogue().With(rows);
    const auto added = catalogue.AddedRows();
    const std::vector<const KnownDump*> expected{&added[0], &added[1], &added[3], &added[4]};
    EXPECT_EQ(ReportDump(catalogue, bytes, true).known, expected);
    const DumpIdentity identity = IdentifyDump(catalogue, bytes);
    EXPECT_EQ(identity.known, expected);
    EXPECT_EQ(identity.kind, RomKind::Unknown);

    // Only rows that list no CRC-32 or this one call for a digest.
    const DigestChoice none = catalogue.DigestsToTell(4097, "ffffffff");
    EXPECT_FALSE(none.md5 || none.sha1);
    const DigestChoice unknownCrc = catalogue.DigestsToTell(4096, "ffffffff");
    EXPECT_TRUE(unknownCrc.md5 && unknownCrc.sha1);  // the rows listing only an MD5 or only a SHA-1
    const DigestChoice crcRows = catalogue.DigestsToTell(4097, hashes.crc32);
    EXPECT_FALSE(crcRows.md5 || crcRows.sha1);
}

// Catalogues are values: one with a row added and the built-in one are
// searched side by side, and the added row changes no report made with the
// built-in one. The row's texts are the catalogue's own, shared by its copies.
TEST(Catalogue, TwoCataloguesGiveTheirOwnAnswersForTheSameBytesAtOnce) {
    const Bytes bytes = Noise(4096, 12);
    const DumpReport before = ReportDump(BuiltInCatalogue(), bytes, true);
    std::optional<Catalogue> listing;
    {
        // Texts that end before the catalogue does.
        const DumpHashes hashes = *before.hashes;
        std::string version = "9.99";
        const KnownDump row{version, "", "", bytes.size(), "whole", hashes.crc32, hashes.sha1, hashes.md5, "a test", "",
                            false};
        listing = BuiltInCatalogue().With({&row, 1});
        version = "gone";
    }
    const DumpReport listed = ReportDump(*listing, bytes, true);
    const DumpReport builtIn = ReportDump(BuiltInCatalogue(), bytes, true);
    ASSERT_EQ(listed.known.size(), 1u);
    EXPECT_EQ(listed.known[0]->version, "9.99");
    EXPECT_EQ(ProblemCodes(listed), Codes{});
    EXPECT_EQ(VerdictOf(listed), Verdict::Good);
    EXPECT_TRUE(builtIn.known.empty());
    EXPECT_EQ(ProblemCodes(builtIn), Codes{"not-tos"});
    EXPECT_EQ(ProblemCodes(builtIn), ProblemCodes(before));
    EXPECT_EQ(IdentifyDump(*listing, bytes).known, listed.known);
    EXPECT_TRUE(IdentifyDump(BuiltInCatalogue(), bytes).known.empty());
    EXPECT_TRUE(listing->DigestsToTell(bytes.size(), before.hashes->crc32).sha1);
    EXPECT_FALSE(BuiltInCatalogue().DigestsToTell(bytes.size(), before.hashes->crc32).sha1);

    // What a report found stays while any copy of its catalogue lives.
    const Catalogue copy = *listing;
    listing.reset();
    EXPECT_EQ(listed.known[0]->version, "9.99");
    EXPECT_EQ(ReportDump(copy, bytes, true).known, listed.known);
    EXPECT_TRUE(copy.With({}).AddedRows().data() == copy.AddedRows().data()) << "nothing added, nothing copied";
}

}  // namespace
}  // namespace quenlow
