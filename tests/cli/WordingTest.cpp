// The wording the commands share, run in process so that it holds on Linux
// and under Wine alike: one thing is named in the singular, whichever
// command counts it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Cli;
using testing::CliRun;
using testing::kKiB;

// Each row brings a command to count exactly one of something, where a fixed plural would read
// wrongly.
TEST(Wording, OneThingIsNamedInTheSingular) {
    const testing::TempFolder folder;
    const Bytes tos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);
    const fs::path image = folder.Write("tos206.img", tos206);
    Bytes longer = tos206;
    longer.push_back(0x42);
    Bytes patched = tos206;
    // XOR with 0xFF flips all eight bits of one byte. Offset 0x1000 is even, so the byte lies in
    // the HI chip: hence "HI: 1 byte differs (8 bits)" below.
    patched[0x1000] ^= 0xFF;
    const fs::path roms = folder / "roms";
    fs::create_directory(roms);
    folder.Write(roms / "tos206.img", tos206);
    const fs::path dat = folder / "one.dat";
    // The audit row reads this DAT, so it must exist before the table runs. The roms folder holds
    // a single file, which gives the one game.
    ASSERT_EQ(Cli({"dat", roms, "-o", dat}).status, 0);
    // The files are written while the table is built, so they are all in place before the first
    // command runs.
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        std::string said;
    } cases[] = {
        {"one byte after the image", {folder.Write("longer.img", longer)}, "its last 1 byte is neither"},
        {"a dump one byte short", {"compare", folder.Write("short.img", Bytes(tos206.begin(), tos206.end() - 1)), image},
         "the last 1 byte is missing"},
        {"one byte patched", {"compare", folder.Write("patched.img", patched), image},
         "  HI: 1 byte differs (8 bits): patched: 1 byte holds another value, as a patch"},
        {"a set of one chip", {"split", folder.Write("odd.img", Bytes(tos206.begin(), tos206.end() - 1)), "--chips", "1", "--as-is"},
         "A set of 1 chip does not fit"},
        {"a DAT of one game", {"dat", roms, "-o", folder / "again.dat"}, ": 1 game, 1 rom\n"},
        {"an audit against a DAT of one game", {"audit", roms, "--dat", dat}, ": 1 game, 1 complete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Cli(c.arguments);
        // Reports go to one stream and refusals to the other; both are searched because the rows
        // include either kind.
        EXPECT_TRUE(testing::Has(run.out + run.err, c.said)) << run.out << run.err;
    }
}

}  // namespace
}  // namespace quenlow
