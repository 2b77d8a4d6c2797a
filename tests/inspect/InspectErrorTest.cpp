/*
 * Pins down the wording of error messages: which endings WithFullStop leaves alone, the texts that
 * two errors build, and the UTF-8 that what() returns for UTF-16 text.
 */
#include "inspect/InspectError.h"

#include <gtest/gtest.h>

namespace quenlow {
namespace {

struct FullStopCase {
    const char16_t* text;
    const char16_t* shown;
};

// A slash or colon still gets a full stop; empty text stays empty.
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

TEST(InspectError, FullStopRule) {
    for (const auto& c : kFullStopCases) EXPECT_EQ(WithFullStop(c.text), c.shown);
}

TEST(InspectError, Texts) {
    EXPECT_EQ(IoError(32).text(), u"I/O error 32");
    EXPECT_EQ(CannotOpenError(u"C:\\roms\\tos.img", u"Access is denied").text(),
              u"Cannot open file \"C:\\roms\\tos.img\". Access is denied");
    // The literal is split before the e, which would otherwise be read as another digit of the
    // escape \x9f.
    EXPECT_STREQ(InspectError(u"Gr\u00fc\u00dfe").what(), "Gr\xc3\xbc\xc3\x9f" "e");
}

}  // namespace
}  // namespace quenlow
