// Any bytes through the header decoding, the full-stop rule of the error
// texts and the text conversions; each result is checked against the rules
// the program shows its texts by.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "inspect/header/HeaderDecoding.h"
#include "inspect/header/HeaderLayout.h"
#include "inspect/header/IdentificationTables.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"

namespace {

using namespace quenlow;

// Aborts instead of using assert, so the checks also hold in a build with NDEBUG, and the fuzzer
// records the input as a crash.
void Require(bool holds) {
    if (!holds) std::abort();
}

// True for an empty text too, so a caller that needs digits has to check the length itself.
bool IsUppercaseHex(std::u16string_view text) {
    return text.find_first_not_of(u"0123456789ABCDEF") == std::u16string_view::npos;
}

std::u16string Hex(std::uint8_t byte) {
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

void CheckHeader(const std::uint8_t* data, std::size_t size) {
    // Zeros stand in for what a short input lacks; bytes past kHeaderSize are ignored here.
    std::uint8_t header[kHeaderSize] = {};
    std::copy(data, data + std::min(size, kHeaderSize), header);
    const HeaderTexts texts = DecodeHeader(header);
    const DateTexts& dates = texts.dates;

    // The key is the date's bytes in header order, two digits each: 31 01 20 02 gives "31012002".
    std::u16string dateKey;
    for (std::size_t i = 0; i < header::kBuildDateSize; ++i) dateKey += Hex(header[header::kBuildDate + i]);
    Require(dates.DateKey == dateKey);
    // The length is tested first, which keeps the indexing and substr calls in range. The digits
    // may be A to F, since the input's date bytes need not be decimal.
    for (const auto* date : {&dates.DateDMY, &dates.DateMDY, &dates.DateYMD})
        Require(date->size() == 10 && (*date)[2] == u'/' && (*date)[5] == u'/' &&
                IsUppercaseHex(date->substr(0, 2) + date->substr(3, 2) + date->substr(6)));
    Require(texts.tDate == dates.DateDMY || texts.tDate == dates.DateMDY || texts.tDate == dates.DateYMD);
    Require(texts.ROMID == Hex(header[header::kRomId]));
    Require(texts.nation == FindNation(texts.ROMID));

    const std::uint8_t* tag = header + header::kEmuTosTag;
    const bool tagged = tag[0] == 'E' && tag[1] == 'T' && tag[2] == 'O' && tag[3] == 'S';
    // Tested before the tag, so this date gives the same texts whether or not the header is
    // tagged.
    if (dates.DateKey == u"31012002") {
        Require(texts.tVer == u"020131 (EmuTOS)" && texts.tDate == dates.DateDMY);
    } else if (!tagged) {
        const std::uint8_t majorByte = header[header::kVersionMajor];
        // Only the major number loses its leading zero: bytes 01 and 04 give "1.04", 12 and 04
        // give "12.04".
        const std::u16string major = majorByte < 0x10 ? Hex(majorByte).substr(1) : Hex(majorByte);
        Require(texts.tVer == major + u"." + Hex(header[header::kVersionMinor]) && texts.tDate == dates.DateMDY);
    } else if (const auto release = FindRelease(dates.DateKey)) {
        const bool yearFirst = release->order == DateOrder::YearMonthDay;
        Require(texts.tVer == release->version && texts.tDate == (yearFirst ? dates.DateYMD : dates.DateMDY));
    } else {
        Require(texts.tVer == u"not release (EmuTOS)" && texts.tDate == dates.DateMDY);
    }
}

void CheckFullStop(const std::uint8_t* data, std::size_t size) {
    std::u16string text;
    for (std::size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    const std::u16string shown = WithFullStop(text);
    // Compares code units, not kinds of character: "Done" gains a stop, while a text ending in
    // '!', ')', a space or '.' stays as it is, since none of these is above '.'.
    const bool added = !text.empty() && text.back() > u'.';
    Require(shown == (added ? text + u"." : text));
    Require(WithFullStop(shown) == shown);  // the error box never adds a second stop
}

void CheckTextConversions(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string wide = Utf16(bytes);
    // Must hold for bytes that are not valid UTF-8 as well.
    Require(Utf8(wide) == bytes);  // every file name survives the way to UTF-16 and back

    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    // A lone surrogate has no valid UTF-8 form, so units with one are exempt from the round trip.
    // D83D DE00 is a pair and is stepped over whole; DE00 D83D is two lone ones.
    bool wellFormed = true;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            wellFormed = false;
    }
    if (wellFormed) Require(Utf16(Utf8(units)) == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckHeader(data, size);
    CheckFullStop(data, size);
    CheckTextConversions(data, size);
    return 0;
}
