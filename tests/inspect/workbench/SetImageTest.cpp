// Setting an image's video, country and boot delay: every byte the result
// differs in, typed out, on fixtures of each kind set takes and refuses.
#include "inspect/workbench/SetImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inspect/dump/DumpReport.h"
#include "inspect/workbench/Refusal.h"
#include "tests/support/DumpImages.h"

namespace quenlow {
namespace {

using namespace testing;

// The head of an EmuTOS 1.3 multi-language image, typed as the bytes stand:
// configuration word 00FF at 0x1C, ETOS at 0x2C, OSXH at 0x34 with its
// length 0x19 at 0x38, which reaches the boot delay at 0x4C (0).
constexpr std::uint8_t kEmuTosHead[] = {
    0x60, 0x2E, 0x02, 0x06, 0x00, 0xE0, 0x00, 0x30, 0x00, 0xE0, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x30,  // 0x00
    0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x00, 0x00, 0x20, 0x26, 0x05, 0x30, 0x00, 0xFF, 0x5C, 0xBE,  // 0x10
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'E',  'T',  'O',  'S',   // 0x20
    0x60, 0x00, 0x00, 0x00, 'O',  'S',  'X',  'H',  0x00, 0x00, 0x00, 0x19, 0x01, 0x03, 0x00, 0x00,  // 0x30
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x0F, 0x00, 0x3F, 0x00, 0x00, 0x00, 0x00,  // 0x40
};

// The head of a UK TOS 1.04, which stores no checksums: PAL, country 3.
constexpr std::uint8_t kTos104Head[] = {
    0x60, 0x2E, 0x01, 0x04, 0x00, 0xFC, 0x00, 0x30, 0x00, 0xFC, 0x00, 0x00, 0x00, 0xFC, 0x00, 0x30,  // 0x00
    0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xE3, 0x34, 0x04, 0x06, 0x19, 0x89, 0x00, 0x07, 0x12, 0x86,  // 0x10
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0x20
};

template <std::size_t N>
Bytes Headed(const std::uint8_t (&head)[N], std::size_t size) {
    Bytes image = Noise(size, 7);
    std::copy(std::begin(head), std::end(head), image.begin());
    return image;
}

Bytes EmuTosMultiLanguage() {
    Bytes image = Headed(kEmuTosHead, 1024 * kKiB);
    const char version[] = "1.3";
    std::copy(std::begin(version), std::end(version), image.begin() + 0x100);
    return image;
}

// Older than EmuTOS 1.0: no extended header.
Bytes EmuTosWithoutExtendedHeader() {
    Bytes image = EmuTosMultiLanguage();
    std::fill(image.begin() + 0x34, image.begin() + 0x50, 0x00);
    return image;
}

Bytes EmuTosShortExtendedHeader() {
    Bytes image = EmuTosMultiLanguage();
    image[0x3B] = 0x18;
    return image;
}

// A UK EmuTOS 192 KiB with its one language built in.
Bytes EmuTosSingleLanguage() {
    Bytes image = EmuTosMultiLanguage();
    image.resize(192 * kKiB);
    for (const std::size_t at : {0x05, 0x09, 0x0D, 0x15}) image[at] = 0xFC;
    image[0x1D] = 0x07;
    return image;
}

const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206, .osConf = 0x0007}), 2);
const Bytes kTos207 = SealChips(TosImage(256 * kKiB, {.version = 0x0207, .osConf = 0x0007}), 2);
const Bytes kTos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306, .osConf = 0x0007}), 4);
const Bytes kTos404 = SealChips(TosImage(512 * kKiB, {.version = 0x0404, .osConf = 0x0003}), 1);

struct Change {
    std::size_t offset;
    std::uint8_t before, after;
    friend bool operator==(const Change&, const Change&) = default;
};

std::vector<Change> Changes(const SetResult& result) {
    std::vector<Change> changes;
    for (const ChangedByte& byte : result.changed) changes.push_back({byte.offset, byte.before, byte.after});
    return changes;
}

// `image` with the bytes of `changes` as they should be after, each checked
// to be as it was before: the result, typed out.
Bytes With(Bytes image, const std::vector<Change>& changes) {
    for (const Change& change : changes) {
        EXPECT_EQ(image.at(change.offset), change.before) << "at " << change.offset;
        image.at(change.offset) = change.after;
    }
    return image;
}

TEST(SetImage, EachSettingChangesItsOwnBytesAndNoOther) {
    const Bytes emuTos = EmuTosMultiLanguage(), older = EmuTosWithoutExtendedHeader(), single = EmuTosSingleLanguage();
    const Bytes tos104 = Headed(kTos104Head, 192 * kKiB);
    const struct {
        const char* name;
        const Bytes& image;
        ImageSettings settings;
        std::vector<Change> changes;
    } cases[] = {
        {"TOS 1.04 to NTSC", tos104, {.video = Video::Ntsc}, {{0x1D, 0x07, 0x06}}},
        {"TOS 1.04 PAL already", tos104, {.video = Video::Pal}, {}},
        {"EmuTOS to the UK", emuTos, {.country = 3}, {{0x1D, 0xFF, 0x07}}},
        {"EmuTOS to the US: NTSC", emuTos, {.country = 0}, {{0x1D, 0xFF, 0x00}}},
        {"EmuTOS to the US at 50 Hz", emuTos, {.video = Video::Pal, .country = 0}, {{0x1D, 0xFF, 0x01}}},
        {"EmuTOS to the UK at 60 Hz", emuTos, {.video = Video::Ntsc, .country = 3}, {{0x1D, 0xFF, 0x06}}},
        {"EmuTOS to Switzerland (German)", emuTos, {.country = 8}, {{0x1D, 0xFF, 0x11}}},
        {"EmuTOS to Greece", emuTos, {.country = 31}, {{0x1D, 0xFF, 0x3F}}},
        {"EmuTOS to Catalan", emuTos, {.country = 54}, {{0x1D, 0xFF, 0x6D}}},
        {"EmuTOS multi-language already", emuTos, {.country = 127}, {}},
        {"EmuTOS boot delay", emuTos, {.bootDelay = 7}, {{0x4C, 0x00, 0x07}}},
        {"EmuTOS longest boot delay", emuTos, {.bootDelay = 255}, {{0x4C, 0x00, 0xFF}}},
        {"EmuTOS country and boot delay", emuTos, {.country = 1, .bootDelay = 5}, {{0x1D, 0xFF, 0x03}, {0x4C, 0x00, 0x05}}},
        {"EmuTOS before 1.0 to Germany", older, {.country = 1}, {{0x1D, 0xFF, 0x03}}},
        {"EmuTOS single-language to NTSC", single, {.video = Video::Ntsc}, {{0x1D, 0x07, 0x06}}},
        {"EmuTOS single-language boot delay", single, {.bootDelay = 1}, {{0x4C, 0x00, 0x01}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SetResult result = SetImage(BuiltInCatalogue(), c.image, c.settings);
        EXPECT_EQ(Changes(result), c.changes);
        EXPECT_EQ(result.image, With(c.image, c.changes));
        EXPECT_FALSE(result.checksumsStored);
        EXPECT_TRUE(ReportDump(BuiltInCatalogue(), result.image, true).problems.empty());
    }
}

// The checksum of the chip that holds byte 0x1D is stored again, as the
// tests' own CRC (Boost's) seals it, and no other chip's.
TEST(SetImage, TheVideoOfAChecksummedTosStoresItsChipsChecksumAgain) {
    const struct {
        const char* name;
        const Bytes& image;
        std::size_t chips;
        std::vector<std::size_t> offsets;
    } cases[] = {
        {"TOS 2.06: LO", kTos206, 2, {0x1D, 0x3FFFD, 0x3FFFF}},
        {"TOS 2.07: LO", kTos207, 2, {0x1D, 0x3FFFD, 0x3FFFF}},
        {"TOS 3.06: lane 1", kTos306, 4, {0x1D, 0x7FFF9, 0x7FFFD}},
        {"TOS 4.04: the one chip", kTos404, 1, {0x1D, 0x7FFFE, 0x7FFFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SetResult result = SetImage(BuiltInCatalogue(), c.image, {.video = Video::Ntsc});
        Bytes expected = c.image;
        expected[0x1D] = static_cast<std::uint8_t>(expected[0x1D] & 0xFE);
        EXPECT_EQ(result.image, SealChips(expected, c.chips));
        std::vector<std::size_t> offsets;
        for (const ChangedByte& byte : result.changed) offsets.push_back(byte.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(result.changed.front().after, c.image[0x1D] - 1);
        EXPECT_TRUE(result.checksumsStored);
        EXPECT_EQ(ReportDump(BuiltInCatalogue(), result.image, true).romCrc, RomCrc::Good);
        EXPECT_EQ(result.before.video, Video::Pal);
        EXPECT_EQ(result.after.video, Video::Ntsc);
    }
    // Set so already: the same bytes, the checksums as good as they were.
    EXPECT_EQ(SetImage(BuiltInCatalogue(), kTos206, {.video = Video::Pal}).image, kTos206);
}

TEST(SetImage, TheFieldsReadBeforeAndAfter) {
    const SetResult result = SetImage(BuiltInCatalogue(), EmuTosMultiLanguage(), {.country = 0, .bootDelay = 9});
    EXPECT_EQ(result.before.video, Video::Pal);
    EXPECT_EQ(result.after.video, Video::Ntsc);
    EXPECT_EQ(result.before.country, 127);
    EXPECT_EQ(result.after.country, 0);
    EXPECT_EQ(result.before.bootDelay, 0);
    EXPECT_EQ(result.after.bootDelay, 9);
    const SetResult video = SetImage(BuiltInCatalogue(), kTos206, {.video = Video::Ntsc});
    EXPECT_FALSE(video.before.country) << "a field not asked for is not named";
    EXPECT_FALSE(video.after.bootDelay);
}

TEST(SetImage, Refusals) {
    const Bytes emuTos = EmuTosMultiLanguage();
    Bytes ramTos = kTos206;
    // A RAM TOS starts move #$2700,sr: 46 FC 27 00.
    std::copy_n(std::begin({0x46, 0xFC, 0x27, 0x00}), 4, ramTos.begin());
    Bytes patched = kTos206;
    patched[0x4000] ^= 0x5A;
    const struct {
        const char* name;
        Bytes image;
        ImageSettings settings;
        const char* says;
        RemedyKind remedy;
    } cases[] = {
        {"a country for Atari's TOS", kTos206, {.country = 1},
         "Atari's TOS has its language built in: its header's country code, 3 (UK), names the one it was built for",
         RemedyKind::None},
        {"a country for TOS 1.04", Headed(kTos104Head, 192 * kKiB), {.country = 0}, "Atari's TOS has its language built in",
         RemedyKind::None},
        // Country 127 is all of them, never the one built in.
        {"a country for a TOS 4 of all countries",
         SealChips(TosImage(512 * kKiB, {.version = 0x0404, .osConf = 0x00FF}), 1), {.country = 1},
         "This TOS's header country code is 127 (all): it was built with all its languages, and nothing confirms",
         RemedyKind::None},
        {"a country for an EmuTOS of country 127 at 60 Hz", With(emuTos, {{0x1D, 0xFF, 0xFE}}), {.country = 1},
         "configuration word at 0x1C is 0x00FE: country 127 (all) with the PAL bit clear", RemedyKind::None},
        {"a country for a single-language EmuTOS", EmuTosSingleLanguage(), {.country = 1},
         "This EmuTOS image has its language built in (its header's country code is 3 (UK))", RemedyKind::None},
        {"a video alone for a multi-language EmuTOS", emuTos, {.video = Video::Ntsc},
         "it takes its video from the country it starts in", RemedyKind::SetCountryToo},
        {"a video with country all", emuTos, {.video = Video::Pal, .country = 127},
         "a video is set together with a country of its own", RemedyKind::None},
        {"a boot delay for Atari's TOS", kTos206, {.bootDelay = 3}, "Atari's TOS has no boot delay in its header",
         RemedyKind::None},
        {"a boot delay without the extended header", EmuTosWithoutExtendedHeader(), {.bootDelay = 3},
         "has no extended header (OSXH at 0x34", RemedyKind::None},
        {"a boot delay the extended header does not reach", EmuTosShortExtendedHeader(), {.bootDelay = 3},
         "extended header is 24 bytes long and ends before the boot delay (byte 0x4C, which a length of 25 reaches)",
         RemedyKind::None},
        {"one refused setting refuses all", EmuTosWithoutExtendedHeader(), {.country = 1, .bootDelay = 3},
         "has no extended header", RemedyKind::None},
        {"a byte-swapped dump", ByteSwapped(kTos206), {.video = Video::Ntsc}, "byte-swapped: The two bytes",
         RemedyKind::RepairFirst},
        {"an over-dump", Repeated(kTos206, 512 * kKiB), {.video = Video::Ntsc}, "over-dump: ", RemedyKind::RepairFirst},
        {"a bad checksum", patched, {.video = Video::Ntsc}, "bad-rom-crc: ", RemedyKind::StoreChecksumsFirst},
        {"one chip", Lane(kTos206, 2, 1), {.video = Video::Ntsc}, "split-chip: ", RemedyKind::JoinChips},
        {"no image", Noise(256 * kKiB), {.video = Video::Ntsc}, "not-tos: ", RemedyKind::None},
        {"a RAM TOS", ramTos, {.video = Video::Ntsc}, "The file is a RAM TOS", RemedyKind::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            SetImage(BuiltInCatalogue(), c.image, c.settings);
            ADD_FAILURE() << "no refusal";
        } catch (const Refusal& refusal) {
            EXPECT_NE(refusal.reason().find(c.says), std::string::npos) << refusal.reason();
            EXPECT_EQ(refusal.remedy().kind, c.remedy);
        }
    }
}

// The check that stands between the change and the write, given results
// that are wrong the ways a fault in the change would make them.
TEST(SetImage, AResultThatDoesNotReadBackAsAskedIsFound) {
    const Bytes emuTos = EmuTosMultiLanguage();
    const Bytes good = SetImage(BuiltInCatalogue(), kTos206, {.video = Video::Ntsc}).image;
    EXPECT_EQ(SetMismatch(BuiltInCatalogue(), kTos206, good, {.video = Video::Ntsc}), std::nullopt);
    Bytes elsewhere = With(emuTos, {{0x1D, 0xFF, 0x07}});
    elsewhere[0x2000] ^= 0x01;
    Bytes unsealed = kTos206;
    unsealed[0x1D] = 0x06;
    const struct {
        const char* name;
        const Bytes& image;
        Bytes set;
        ImageSettings settings;
        const char* says;
    } cases[] = {
        {"another byte changed", emuTos, elsewhere, {.country = 3}, "byte 0x2000 changed, which nothing set touches"},
        {"the checksum not stored", kTos206, unsealed, {.video = Video::Ntsc}, "it has a problem: bad-rom-crc"},
        {"the video not set", kTos206, kTos206, {.video = Video::Ntsc}, "its video reads PAL, not NTSC"},
        {"the country's video left", emuTos, With(emuTos, {{0x1D, 0xFF, 0x01}}), {.country = 0},
         "its video reads PAL, not NTSC"},
        {"the wrong country", emuTos, With(emuTos, {{0x1D, 0xFF, 0x05}}), {.country = 3},
         "its country code reads 2, not 3"},
        {"the boot delay not set", emuTos, emuTos, {.bootDelay = 4}, "its boot delay does not read 4"},
        {"cut short", emuTos, Bytes(emuTos.begin(), emuTos.end() - 2), {.bootDelay = 4}, "it is 1048574 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto mismatch = SetMismatch(BuiltInCatalogue(), c.image, c.set, c.settings);
        ASSERT_TRUE(mismatch);
        EXPECT_NE(mismatch->find(c.says), std::string::npos) << *mismatch;
    }
}

TEST(SetImage, CountriesAreNamedAsTheReportNamesThemOrByNumber) {
    const struct {
        const char* word;
        std::optional<int> code;
    } cases[] = {
        {"us", 0},    {"UK", 3},   {"uk", 3},          {"3", 3},   {"ch-de", 8}, {"CH-FR", 7},
        {"gr", 31},   {"all", 127}, {"127", 127},      {"0", 0},   {"18", {}},   {"54", 54}, {"ca", 54},
        {"xx", {}},   {"", {}},    {"3a", {}},         {"-1", {}}, {"128", {}},  {"united kingdom", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(CountryNamed(c.word), c.code) << c.word;
}

}  // namespace
}  // namespace quenlow
