#include "inspect/system/Text.h"

#include <gtest/gtest.h>

namespace quenlow {
namespace {

struct RoundTripCase {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

const RoundTripCase kRoundTripCases[] = {
    {"ASCII", "tos104uk.img", u"tos104uk.img"},
    {"Latin-1", "\xc3\xa9t\xc3\xa9.rom", u"\u00e9t\u00e9.rom"},
    {"Cyrillic", "\xd0\xbf\xd0\xb7\xd1\x83", u"\u043f\u0437\u0443"},
    {"beyond the basic plane", "\xf0\x9f\x92\xbe", u"\U0001F4BE"},
    {"stray byte", "a\xff" "b", u"a\xdcff" u"b"},
    {"cut sequence", "\xc3", u"\xdcc3"},
    {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
    {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
};

TEST(Text, Utf8RoundTrip) {
    for (const auto& c : kRoundTripCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf16(c.utf8), c.utf16);
        EXPECT_EQ(Utf8(c.utf16), c.utf8);
    }
}

TEST(Text, UnpairedSurrogateBecomesReplacementCharacter) {
    EXPECT_EQ(Utf8(u"a\xd800"), "a\xef\xbf\xbd");
    EXPECT_EQ(Utf8(u"\xdc10"), "\xef\xbf\xbd");
}

TEST(Text, DecimalText) {
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(4294967296ULL), u"4294967296");
}

struct FullStopCase {
    const char16_t* text;
    const char16_t* shown;
};

const FullStopCase kFullStopCases[] = {
    {u"File access denied", u"File access denied."},
    {u"I/O error 32", u"I/O error 32."},
    {u"Ends in a full stop.", u"Ends in a full stop."},
    {u"Ends in a bracket)", u"Ends in a bracket)"},
    {u"Ends in a comma,", u"Ends in a comma,"},
    {u"Ends in a hyphen-", u"Ends in a hyphen-"},
    {u"Ends in a slash/", u"Ends in a slash/."},
    {u"Ends in a colon:", u"Ends in a colon:."},
    {u"Ends in a quote\"", u"Ends in a quote\""},
    {u"Ends in \u00e9", u"Ends in \u00e9."},
    {u"", u""},
};

TEST(Text, FullStopRule) {
    for (const auto& c : kFullStopCases) EXPECT_EQ(WithFullStop(c.text), c.shown);
}

}  // namespace
}  // namespace quenlow
