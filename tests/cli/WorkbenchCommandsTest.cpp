// The workbench commands of the console front end, run in process so that
// the same tests run on Linux, under Wine and in the emulated 32-bit PC.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/system/Text.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::TempFolder;
using Json = nlohmann::json;

using testing::Cli;
using testing::CliRun;
const Bytes kTos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);

class WorkbenchCommands : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path image = folder.Write("tos206.img", kTos206);
};

TEST_F(WorkbenchCommands, SplitThenJoinGivesTheImageBack) {
    const CliRun split = Cli({"split", image, "--eprom", "27C020", "--json"});
    ASSERT_EQ(split.status, 0) << split.err;
    const Json splitJson = Json::parse(split.out);
    EXPECT_EQ(splitJson["command"], "split");
    ASSERT_EQ(splitJson["written"].size(), 2u);
    EXPECT_EQ(splitJson["written"][0]["chip"], "HI");
    EXPECT_EQ(splitJson["written"][1]["lane"], 1);
    EXPECT_EQ(splitJson["written"][1]["size"], 256 * kKiB);
    const Bytes hi = testing::ReadFile(folder / "tos206-HI.bin");
    ASSERT_EQ(hi.size(), 256 * kKiB);
    EXPECT_EQ(hi[0], 0x60);
    EXPECT_EQ(hi[1], 0x02);
    EXPECT_EQ(hi[128 * kKiB], 0xFF);

    const CliRun join = Cli({"join", folder / "tos206-HI.bin", folder / "tos206-LO.bin", "-o", folder / "joined.img"});
    ASSERT_EQ(join.status, 0) << join.err;
    EXPECT_EQ(testing::ReadFile(folder / "joined.img"), kTos206);
    EXPECT_NE(join.out.find("ROM checksum: good"), std::string::npos) << join.out;
    EXPECT_EQ(testing::ReadFile(image), kTos206) << "the input is unchanged";
}

TEST_F(WorkbenchCommands, AJoinInTheWrongOrderWritesNothingUnlessTold) {
    ASSERT_EQ(Cli({"split", image}).status, 0);
    const fs::path hi = folder / "tos206-HI.bin", lo = folder / "tos206-LO.bin", joined = folder / "joined.img";
    const CliRun refused = Cli({"join", lo, hi, "-o", joined});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("they do in the order HI = file 2, LO = file 1"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(joined));

    const CliRun told = Cli({"join", lo, hi, "-o", joined, "--any-order", "--json"});
    ASSERT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(testing::ReadFile(joined), kTos206);
    EXPECT_EQ(Json::parse(told.out)["order"][0], Utf8(hi.u16string()));
}

TEST_F(WorkbenchCommands, RepairAndFixCrc) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const CliRun repair = Cli({"repair", swapped, "-o", folder / "repaired.img"});
    ASSERT_EQ(repair.status, 0) << repair.err;
    EXPECT_EQ(testing::ReadFile(folder / "repaired.img"), kTos206);

    Bytes patched = kTos206;
    patched[0x4000] = 0x4E;
    const fs::path patchedPath = folder.Write("patched.img", patched);
    const CliRun fix = Cli({"fix-crc", patchedPath, "-o", folder / "fixed.img", "--json"});
    ASSERT_EQ(fix.status, 0) << fix.err;
    EXPECT_EQ(Json::parse(fix.out)["report"]["dump"]["rom_crc"], "good");
    EXPECT_EQ(testing::ReadFile(patchedPath), patched);
}

TEST_F(WorkbenchCommands, RefusalsWriteNothing) {
    const fs::path out = folder / "out.img";
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        int status;
        const char* says;
    } cases[] = {
        {"a good image to repair", {"repair", image, "-o", out}, 1, "no fault to repair"},
        {"an output that is the input", {"repair", image, "-o", image, "--force"}, 1, "is one of the inputs"},
        {"the input by another spelling", {"fix-crc", image, "-o", folder / "." / "tos206.img", "--force"}, 1,
         "is one of the inputs"},
        {"a missing input", {"repair", folder / "missing.img", "-o", out}, 1, "missing.img"},
        {"a folder as input", {"repair", folder.path(), "-o", out}, 1, "is a folder"},
        {"no output", {"join", image}, 2, "join needs -o"},
        {"an option of another command", {"repair", image, "-o", out, "--chips", "2"}, 2, "repair takes no option --chips"},
        {"an unknown EPROM", {"split", image, "--eprom", "27C999"}, 2, "no EPROM type or size 27C999"},
        {"too small an EPROM", {"split", image, "--eprom", "27C512"}, 1, "more than the EPROM's 64 KiB"},
        {"three chips", {"split", image, "--chips", "3"}, 2, "--chips takes 1, 2, 4 or 6"},
        // Which of two values was meant, nothing tells.
        {"-o twice", {"repair", image, "-o", out, "-o", folder / "other.img"}, 2, "-o is given twice"},
        {"--chips twice", {"split", image, "--chips", "2", "--chips", "4"}, 2, "--chips is given twice"},
        {"a folder where a file is meant", {"join", image, image, "-o", folder.path()}, 2, "is a folder: join writes one file"},
        {"a file where a folder is meant", {"split", image, "-o", image}, 2, "is a file: split writes its chips' files into a folder"},
        {"--swap for 8-bit chips", {"split", image, "--swap"}, 1, "are 8 bits wide"},
        {"a 16-bit EPROM for 8-bit chips", {"split", image, "--eprom", "27C1024"}, 1, "choose 27C010 or 27C1001"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos206.img"}) << c.name;
        EXPECT_EQ(testing::ReadFile(image), kTos206) << c.name;
    }
}

// The dump report's verdict comes before any write: split and repair refuse
// what they would carry or leave wrong.
TEST_F(WorkbenchCommands, AnImageWithAProblemIsSplitOnlyAsItIsOnPurpose) {
    Bytes bad = kTos206;
    bad[0x3000] ^= 4;
    const fs::path badPath = folder.Write("bad.img", bad);
    const CliRun refused = Cli({"split", badPath});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("bad-rom-crc: The ROM checksum of chip 0"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("Repair it first (quenlow-cli repair), or add --as-is"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(folder / "bad-HI.bin"));

    const CliRun asIs = Cli({"split", badPath, "--as-is"});
    ASSERT_EQ(asIs.status, 0) << asIs.err;
    EXPECT_EQ(asIs.out.rfind("Split as it is (--as-is), though the dump report finds a problem:\n  bad-rom-crc: ", 0), 0u)
        << asIs.out;
    EXPECT_EQ(testing::ReadFile(folder / "bad-HI.bin"), testing::Lane(bad, 2, 0));

    const fs::path swappedBad = folder.Write("swapped-bad.img", testing::ByteSwapped(bad));
    const CliRun repair = Cli({"repair", swappedBad, "-o", folder / "repaired.img"});
    EXPECT_EQ(repair.status, 1);
    EXPECT_NE(repair.err.find("the image still has a problem: bad-rom-crc"), std::string::npos) << repair.err;
    EXPECT_FALSE(fs::exists(folder / "repaired.img"));
}

// Six chips of an image neither the catalogue nor checksums confirm: the
// header tells block 0, nothing tells blocks 1 and 2 apart.
TEST_F(WorkbenchCommands, AJoinWhoseOrderNothingConfirmsSaysSoAndExitsWith3) {
    const fs::path tos104 = folder.Write("tos104.img", testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}));
    ASSERT_EQ(Cli({"split", tos104, "--chips", "6"}).status, 0);
    std::vector<fs::path> arguments{"join"};
    for (const char* chip : {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"})
        arguments.push_back(folder / ("tos104-" + std::string(chip) + ".bin"));
    arguments.insert(arguments.end(), {"-o", folder / "joined.img"});
    const CliRun join = Cli(arguments);
    EXPECT_EQ(join.status, 3) << join.err;
    EXPECT_NE(join.out.find("Nothing confirms the order of the blocks: 23 other orders give an image as plausible"),
              std::string::npos) << join.out;
    EXPECT_EQ(testing::ReadFile(folder / "joined.img"), testing::ReadFile(tos104));

    arguments.insert(arguments.end(), {"--json", "--force"});
    const CliRun json = Cli(arguments);
    EXPECT_EQ(json.status, 3);
    EXPECT_EQ(Json::parse(json.out)["order_check"], "unconfirmed");
}

// With --force, the files a set replaces are kept aside until the whole set
// is in place: a later rename that fails puts them back.
TEST_F(WorkbenchCommands, AFailedSplitWithForceLeavesTheFolderAsItWas) {
    const fs::path oldHi = folder.Write("tos206-HI.bin", Bytes{'o', 'l', 'd'});
    fs::create_directory(folder / "tos206-LO.bin");
    const CliRun split = Cli({"split", image, "--force"});
    EXPECT_EQ(split.status, 1);
    EXPECT_EQ(testing::ReadFile(oldHi), (Bytes{'o', 'l', 'd'}));
    EXPECT_TRUE(fs::is_directory(folder / "tos206-LO.bin"));
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"tos206-HI.bin", "tos206-LO.bin", "tos206.img"}));
}

#ifndef _WIN32
// A pipe is read without waiting, and would give its bytes cut short.
TEST_F(WorkbenchCommands, APipeOrADeviceIsNoInput) {
    const fs::path pipe = folder / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const fs::path& input : {pipe, fs::path("/dev/zero")}) {
        const CliRun run = Cli({"split", input, "-o", folder.path()});
        EXPECT_EQ(run.status, 1) << input;
        EXPECT_NE(run.err.find("is no regular file (a pipe or a device)"), std::string::npos) << run.err;
    }
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"pipe", "tos206.img"}));
}
#endif

TEST_F(WorkbenchCommands, AnExistingOutputIsReplacedOnlyWithForce) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const fs::path out = folder.Write("out.img", Bytes(10, 0x77));
    const CliRun refused = Cli({"repair", swapped, "-o", out});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("exists: add --force to replace it"), std::string::npos) << refused.err;
    EXPECT_EQ(testing::ReadFile(out), Bytes(10, 0x77));
    EXPECT_EQ(Cli({"repair", swapped, "-o", out, "--force"}).status, 0);
    EXPECT_EQ(testing::ReadFile(out), kTos206);
}

// The output refuses the report (a full disk, a reader gone) after the
// files are in place: they stay, the error names them, and the status is
// neither success nor 1, which says that nothing was written. An existing
// file replaced with --force is replaced all the same.
TEST_F(WorkbenchCommands, FilesWrittenButNotReportedAreNamedWithAStatusOfTheirOwn) {
    ASSERT_EQ(Cli({"split", image}).status, 0);
    const fs::path hi = folder / "tos206-HI.bin", lo = folder / "tos206-LO.bin";
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    const fs::path old = folder.Write("old.img", Bytes(10, 0x77));
    // Six chips whose order of blocks nothing confirms, which alone would exit 3.
    const fs::path tos104 = folder.Write("tos104.img", testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000}));
    ASSERT_EQ(Cli({"split", tos104, "--chips", "6"}).status, 0);
    const fs::path unordered = folder / "unordered.img";
    std::vector<fs::path> join{"join"};
    for (const char* chip : {"block0-HI", "block0-LO", "block1-HI", "block1-LO", "block2-HI", "block2-LO"})
        join.push_back(folder / ("tos104-" + std::string(chip) + ".bin"));
    join.insert(join.end(), {"-o", unordered});
    const std::string full = ", but the report could not be printed: " + std::string(std::strerror(ENOSPC)) + "\n";
    const struct {
        const char* name;
        std::vector<fs::path> arguments;
        std::string err;
    } cases[] = {
        {"split over old chips", {"split", image, "--force"},
         "quenlow-cli split: wrote " + hi.string() + " and " + lo.string() + full},
        {"split, JSON", {"split", image, "--force", "--json"},
         "quenlow-cli split: wrote " + hi.string() + " and " + lo.string() + full},
        {"join", {"join", hi, lo, "-o", folder / "joined.img"},
         "quenlow-cli join: wrote " + (folder / "joined.img").string() + full},
        {"join, order unconfirmed", join,
         "quenlow-cli join: wrote " + unordered.string() + full.substr(0, full.size() - 1) +
             "; nothing confirms the order of the image's blocks: check it on the machine before you burn or keep "
             "it\n"},
        {"repair over an old file", {"repair", swapped, "-o", old, "--force"},
         "quenlow-cli repair: wrote " + old.string() + full},
        {"fix-crc, JSON", {"fix-crc", image, "-o", folder / "fixed.img", "--json"},
         "quenlow-cli fix-crc: wrote " + (folder / "fixed.img").string() + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = testing::CliToFullOutput(c.arguments);
        EXPECT_EQ(run.status, kWrittenUnreported);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(testing::ReadFile(old), kTos206);
    EXPECT_EQ(testing::ReadFile(folder / "fixed.img"), kTos206);
    EXPECT_TRUE(fs::is_regular_file(unordered));
}

TEST_F(WorkbenchCommands, EachCommandHasItsHelp) {
    for (const char* command : {"split", "join", "repair", "fix-crc"}) {
        const CliRun help = Cli({command, "--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: quenlow-cli ") + command + " ", 0), 0u) << help.out;
    }
}

}  // namespace
}  // namespace quenlow
