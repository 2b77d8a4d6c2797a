#include "inspect/system/InspectError.h"

#include <gtest/gtest.h>

namespace quenlow {
namespace {

TEST(InspectError, Texts) {
    EXPECT_EQ(IoError(32).text(), u"I/O error 32");
    EXPECT_EQ(CannotOpenError(u"C:\\roms\\tos.img", u"Access is denied").text(),
              u"Cannot open file \"C:\\roms\\tos.img\". Access is denied");
    // Without the path, for a line that names it already.
    EXPECT_EQ(CannotOpenError(u"C:\\roms\\tos.img", u"Access is denied").reason(), u"Access is denied");
    EXPECT_EQ(IoError(32).reason(), u"I/O error 32");
    EXPECT_STREQ(InspectError(u"Gr\u00fc\u00dfe").what(), "Gr\xc3\xbc\xc3\x9f" "e");
}

}  // namespace
}  // namespace quenlow
