#include "inspect/header/HeaderDecoding.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "inspect/system/Text.h"

namespace quenlow {
namespace {

using Header = std::array<std::uint8_t, kHeaderSize>;

struct HeaderBytes {
    std::uint8_t major = 0, minor = 0;
    std::array<std::uint8_t, 4> date{};
    std::uint8_t romId = 0;
    std::array<std::uint8_t, 4> tag{};
};

Header MakeHeader(const HeaderBytes& bytes) {
    Header header{};
    header[2] = bytes.major;
    header[3] = bytes.minor;
    std::copy(bytes.date.begin(), bytes.date.end(), header.begin() + 24);
    header[29] = bytes.romId;
    std::copy(bytes.tag.begin(), bytes.tag.end(), header.begin() + 44);
    return header;
}

constexpr std::array<std::uint8_t, 4> kTag{'E', 'T', 'O', 'S'};
constexpr std::array<std::uint8_t, 4> kLowercaseTag{'e', 't', 'o', 's'};
constexpr std::array<std::uint8_t, 4> kNoTag{};

struct VersionCase {
    const char* name;
    HeaderBytes bytes;
    const char16_t* tVer;
    const char16_t* tDate;
};

const VersionCase kVersionCases[] = {
    {"EmuTOS 1.3, month first", {.date = {0x03, 0x17, 0x20, 0x24}, .tag = kTag}, u"1.3 (EmuTOS)", u"17/03/2024"},
    {"EmuTOS 0.7, year first", {.date = {0x20, 0x03, 0x06, 0x03}, .tag = kTag}, u"0.7 (EmuTOS)", u"03/06/2003"},
    {"EmuTOS 0.8.5, year first", {.date = {0x20, 0x10, 0x05, 0x09}, .tag = kTag}, u"0.8.5 (EmuTOS)", u"09/05/2010"},
    {"EmuTOS 0.6, first date", {.date = {0x02, 0x22, 0x20, 0x03}, .tag = kTag}, u"0.6 (EmuTOS)", u"22/02/2003"},
    {"EmuTOS 0.6, second date", {.date = {0x02, 0x23, 0x20, 0x03}, .tag = kTag}, u"0.6 (EmuTOS)", u"23/02/2003"},
    {"EmuTOS, unknown date", {.date = {0x12, 0x25, 0x20, 0x25}, .tag = kTag}, u"not release (EmuTOS)", u"25/12/2025"},
    {"snapshot date with tag", {.date = {0x31, 0x01, 0x20, 0x02}, .tag = kTag}, u"020131 (EmuTOS)", u"31/01/2002"},
    {"snapshot date without tag", {.major = 1, .minor = 4, .date = {0x31, 0x01, 0x20, 0x02}}, u"020131 (EmuTOS)", u"31/01/2002"},
    {"TOS 1.04", {.major = 1, .minor = 4, .date = {0x04, 0x06, 0x19, 0x89}}, u"1.04", u"06/04/1989"},
    {"TOS 2.06", {.major = 2, .minor = 6, .date = {0x11, 0x14, 0x19, 0x91}}, u"2.06", u"14/11/1991"},
    {"version 0.09", {.major = 0, .minor = 9}, u"0.09", u"00/00/0000"},
    {"hexadecimal major part", {.major = 0x0A, .minor = 0x1F}, u"A.1F", u"00/00/0000"},
    {"two-digit major part", {.major = 0xAB, .minor = 0xCD}, u"AB.CD", u"00/00/0000"},
    {"release date, lowercase tag", {.major = 1, .minor = 0x62, .date = {0x03, 0x17, 0x20, 0x24}, .tag = kLowercaseTag}, u"1.62", u"17/03/2024"},
    {"release date, no tag", {.major = 2, .minor = 6, .date = {0x20, 0x03, 0x06, 0x03}, .tag = kNoTag}, u"2.06", u"03/20/0603"},
    {"tag missing one letter", {.major = 3, .minor = 6, .date = {0x03, 0x17, 0x20, 0x24}, .tag = {'E', 'T', 'O', 0}}, u"3.06", u"17/03/2024"},
};

TEST(HeaderDecoding, VersionAndDate) {
    for (const auto& c : kVersionCases) {
        SCOPED_TRACE(c.name);
        const Header header = MakeHeader(c.bytes);
        const HeaderTexts texts = DecodeHeader(header);
        EXPECT_EQ(texts.tVer, c.tVer);
        EXPECT_EQ(texts.tDate, c.tDate);
    }
}

TEST(HeaderDecoding, DateTextsInEveryOrder) {
    const HeaderTexts texts = DecodeHeader(MakeHeader({.date = {0x03, 0x17, 0x20, 0x24}}));
    EXPECT_EQ(texts.dates, (DateTexts{u"03172024", u"03/17/2024", u"17/03/2024", u"24/20/0317"}));

    const HeaderTexts small = DecodeHeader(MakeHeader({.date = {0x07, 0x00, 0xAB, 0x0F}}));
    EXPECT_EQ(small.dates, (DateTexts{u"0700AB0F", u"07/00/AB0F", u"00/07/AB0F", u"0F/AB/0700"}));
}

struct RomIdCase {
    std::uint8_t byte;
    const char16_t* romId;
    std::optional<std::u16string> nation;
};

const RomIdCase kRomIdCases[] = {
    {0x00, u"00", u"USA"},
    {0x07, u"07", u"United Kingdom"},
    {0x0E, u"0E", u"Russia"},
    {0x27, u"27", u"Russia"},
    {0xD8, u"D8", u"Swiss German modified"},
    {0xFF, u"FF", u"Multilanguage"},
    {0x01, u"01", std::nullopt},
    {0x0A, u"0A", std::nullopt},
    {0x16, u"16", std::nullopt},
    {0xD9, u"D9", std::nullopt},
};

TEST(HeaderDecoding, RomIdAndNation) {
    for (const auto& c : kRomIdCases) {
        SCOPED_TRACE(Utf8(c.romId));
        for (const auto& tag : {kNoTag, kTag}) {
            const HeaderTexts texts = DecodeHeader(MakeHeader({.romId = c.byte, .tag = tag}));
            EXPECT_EQ(texts.ROMID, c.romId);
            EXPECT_EQ(texts.nation, c.nation);
        }
    }
}

}  // namespace
}  // namespace quenlow
