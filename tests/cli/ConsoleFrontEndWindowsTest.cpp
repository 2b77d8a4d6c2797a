// The console front end of the Windows build, run in this process the way its
// entry point runs it: the hashes come from CNG, the folders are listed by
// the Windows side of the file services.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/system/Text.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

using testing::TempFolder;

constexpr char kAbcRow[] =
    ",352441c2,900150983cd24fb0d6963f7d28e17f72,a9993e364706816aba3e25717850c26c9cd0d89d,none,,,,not-tos,\n";

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Cli(const std::vector<std::u16string>& arguments) {
    std::ostringstream out, err;
    const int status = RunConsoleFrontEnd(arguments, out, err);
    return {status, out.str(), err.str()};
}

TEST(ConsoleFrontEndOnWindows, HashesTheImagesOfAFolderAndBelowIt) {
    TempFolder folder;
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    folder.Write("abc.img", abc);
    folder.Write("notes.txt", abc);
    std::filesystem::create_directory(folder / "below");
    folder.Write("below/ABC.ROM", abc);
    const std::string path = Utf8(folder.path().u16string());

    const CliRun flat = Cli({u"--csv", folder.path().u16string()});
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(flat.out.substr(flat.out.find('\n') + 1).rfind(path + "\\abc.img,abc.img,", 0), 0u) << flat.out;
    EXPECT_TRUE(flat.out.ends_with(kAbcRow)) << flat.out;
    EXPECT_EQ(flat.out.find("notes"), std::string::npos) << flat.out;
    EXPECT_EQ(flat.out.find("ABC.ROM"), std::string::npos) << flat.out;

    const CliRun deep = Cli({u"--csv", u"-r", folder.path().u16string()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    const std::size_t below = deep.out.find(path + "\\below\\ABC.ROM,ABC.ROM,");
    ASSERT_NE(below, std::string::npos) << deep.out;
    EXPECT_LT(deep.out.find("abc.img"), below);
    EXPECT_TRUE(deep.out.ends_with(kAbcRow)) << deep.out;
}

}  // namespace
}  // namespace quenlow
