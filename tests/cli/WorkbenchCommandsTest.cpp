// The workbench commands of the console front end, run in process so that
// the same tests run on Linux, under Wine and in the emulated 32-bit PC.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::TempFolder;
using Json = nlohmann::json;

struct CliRun {
    int status;
    std::string out, err;
};

CliRun Cli(const std::vector<fs::path>& arguments) {
    std::vector<std::u16string> texts;
    for (const auto& argument : arguments) texts.push_back(argument.u16string());
    std::ostringstream out, err;
    const int status = RunConsoleFrontEnd(texts, out, err);
    return {status, out.str(), err.str()};
}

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
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos206.img"}) << c.name;
        EXPECT_EQ(testing::ReadFile(image), kTos206) << c.name;
    }
}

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

TEST_F(WorkbenchCommands, AReportThatCannotBeWrittenFailsTheRun) {
    const fs::path swapped = folder.Write("swapped.img", testing::ByteSwapped(kTos206));
    std::ostringstream out, err;
    out.setstate(std::ios::badbit);
    const int status = RunConsoleFrontEnd({u"repair", swapped.u16string(), u"-o", (folder / "out.img").u16string()}, out, err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.str().find("quenlow-cli repair: cannot write the output"), std::string::npos) << err.str();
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
