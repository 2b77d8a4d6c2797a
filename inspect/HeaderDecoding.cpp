#include "inspect/HeaderDecoding.h"

#include "inspect/IdentificationTables.h"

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
    const auto b24 = Hex(header[24]), b25 = Hex(header[25]);
    const auto b26 = Hex(header[26]), b27 = Hex(header[27]);
    return {
        .DateKey = b24 + b25 + b26 + b27,
        .DateDMY = b24 + u"/" + b25 + u"/" + b26 + b27,
        .DateMDY = b25 + u"/" + b24 + u"/" + b26 + b27,
        .DateYMD = b27 + u"/" + b26 + u"/" + b24 + b25,
    };
}

// "ETOS" at offset 44 marks an EmuTOS image; lowercase letters do not.
bool HasEmuTosTag(std::span<const std::uint8_t, kHeaderSize> header) {
    return header[44] == 'E' && header[45] == 'T' && header[46] == 'O' && header[47] == 'S';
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
        texts.tVer = HexNoLeadingZero(header[2]) + u"." + Hex(header[3]);
        texts.tDate = dates.DateMDY;
    } else if (const auto release = FindRelease(dates.DateKey)) {
        texts.tVer = release->version;
        texts.tDate = release->order == DateOrder::YearMonthDay ? dates.DateYMD : dates.DateMDY;
    } else {
        texts.tVer = u"not release (EmuTOS)";
        texts.tDate = dates.DateMDY;
    }

    texts.ROMID = Hex(header[29]);
    if (const auto nation = FindNation(texts.ROMID)) texts.nation = std::u16string(*nation);
    return texts;
}

}  // namespace quenlow
