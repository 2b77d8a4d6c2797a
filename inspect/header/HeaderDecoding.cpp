#include "inspect/header/HeaderDecoding.h"

#include <algorithm>
#include <iterator>

#include "inspect/header/HeaderLayout.h"
#include "inspect/header/IdentificationTables.h"

namespace quenlow {
namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// A byte as two uppercase hexadecimal digits.
std::u16string Hex(std::uint8_t byte) {
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

// A byte as hexadecimal digits without a leading zero.
std::u16string HexNoLeadingZero(std::uint8_t byte) {
    return byte < 0x10 ? std::u16string(1, kHexDigits[byte]) : Hex(byte);
}

DateTexts DecodeDate(std::span<const std::uint8_t, kHeaderSize> header) {
    // The four date bytes as stored; Atari TOS holds month, day, century, year.
    const auto d0 = Hex(header[header::kBuildDate]), d1 = Hex(header[header::kBuildDate + 1]);
    const auto d2 = Hex(header[header::kBuildDate + 2]), d3 = Hex(header[header::kBuildDate + 3]);
    return {
        .DateKey = d0 + d1 + d2 + d3,
        .DateDMY = d0 + u"/" + d1 + u"/" + d2 + d3,
        .DateMDY = d1 + u"/" + d0 + u"/" + d2 + d3,
        .DateYMD = d3 + u"/" + d2 + u"/" + d0 + d1,
    };
}

// "ETOS" marks an EmuTOS image; lowercase letters do not.
bool HasEmuTosTag(std::span<const std::uint8_t, kHeaderSize> header) {
    constexpr std::uint8_t kTag[header::kEmuTosTagSize] = {'E', 'T', 'O', 'S'};
    return std::equal(std::begin(kTag), std::end(kTag), header.begin() + header::kEmuTosTag);
}

// Early EmuTOS snapshots carry this build date whether or not they have the tag.
constexpr std::u16string_view kSnapshotDateKey = u"31012002";

}  // namespace

HeaderTexts DecodeHeader(std::span<const std::uint8_t, kHeaderSize> header) {
    HeaderTexts texts;
    texts.dates = DecodeDate(header);
    const DateTexts& dates = texts.dates;

    if (dates.DateKey == kSnapshotDateKey) {
        texts.tVer = u"020131 (EmuTOS)";
        texts.tDate = dates.DateDMY;
    } else if (!HasEmuTosTag(header)) {
        texts.tVer = HexNoLeadingZero(header[header::kVersionMajor]) + u"." + Hex(header[header::kVersionMinor]);
        texts.tDate = dates.DateMDY;
    } else if (const auto release = FindRelease(dates.DateKey)) {
        texts.tVer = release->version;
        texts.tDate = release->order == DateOrder::YearMonthDay ? dates.DateYMD : dates.DateMDY;
    } else {
        texts.tVer = u"not release (EmuTOS)";
        texts.tDate = dates.DateMDY;
    }

    texts.ROMID = Hex(header[header::kRomId]);
    if (const auto nation = FindNation(texts.ROMID)) texts.nation = std::u16string(*nation);
    return texts;
}

}  // namespace quenlow
