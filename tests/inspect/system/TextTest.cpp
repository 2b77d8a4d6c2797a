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

TEST(Text, ShownNameEscapesWhatCouldForgeALineOrSteerATerminal) {
    const struct {
        const char* name;
        std::u16string text;
        std::string shown;
        bool exact;  // in UTF-8
    } cases[] = {
        {"plain", u"tos104uk.img", "tos104uk.img", true},
        {"letters beyond ASCII", u"\u043f\u0437\u0443 \U0001F4BE.img", "\xd0\xbf\xd0\xb7\xd1\x83 \xf0\x9f\x92\xbe.img", true},
        {"a backslash and a slash", u"C:\\roms/tos.img", "C:\\roms/tos.img", true},
        {"line breaks and a tab", u"a\nb\rc\td", "a\\nb\\rc\\td", true},
        {"NUL, an escape and DEL", std::u16string(u"a\0b\x1b[2J\x7f", 8), "a\\x00b\\x1b[2J\\x7f", true},
        {"C1 controls", u"\u0080\u0085\u009b\u009f\u00a0", "\\u0080\\u0085\\u009b\\u009f\xc2\xa0", true},
        {"a byte that is no UTF-8", u"raw\xdcff.img", "raw\\xff.img", false},
        {"a lone high surrogate", u"a\xd800" u"b", "a\\ud800b", false},
        {"a lone low surrogate below the wrapped bytes", u"\xdc10", "\\udc10", false},
        {"a surrogate pair cut in two, reversed", u"\xdc00\xd800", "\\udc00\\ud800", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShownName(c.text), c.shown);
        // Shown once is shown for good: what it shows has nothing left to escape.
        EXPECT_EQ(ShownName(c.shown), c.shown);
        EXPECT_EQ(IsExactInUtf8(c.text), c.exact);
    }
    EXPECT_EQ(ShownName(std::string("raw\xff\n")), "raw\\xff\\n");
}

// Every name back from its bytes: stray bytes as they are, a Windows name's
// unpaired surrogate in its three bytes.
TEST(Text, NameBytesKeepEveryNameExactly) {
    EXPECT_EQ(NameBytes(u"a\xdcff\u00e9\U0001F4BE"), "a\xff\xc3\xa9\xf0\x9f\x92\xbe");
    EXPECT_EQ(NameBytes(u"a\xd800" u"b\xdc10"), "a\xed\xa0\x80" "b\xed\xb0\x90");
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
