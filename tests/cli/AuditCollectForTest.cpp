// audit --collect FOLDER --for FRONTEND as a user runs it: the front end's
// names and folders, which image takes its file and why, and what the user
// finds in FOLDER when a write is refused or fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inspect/dump/DumpReport.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Json = nlohmann::json;

const Bytes kTos162 = TosImage(256 * kKiB, {.version = 0x0162});
const Bytes kTos104 = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
const Bytes kTos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306}), 4);

std::string RomLine(const Bytes& image, const std::string& name) {
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    return "\tgame ( name \"" + name + "\"\n\t\trom ( name " + name + " size " + std::to_string(image.size()) + " crc " +
           hashes.crc32 + " md5 " + hashes.md5 + " sha1 " + hashes.sha1 + " )\n\t)\n";
}

// A folder of a TOS 1.62, a 1.04 and a TT's 3.06, and a DAT that names each.
class CollectFor : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path roms = folder / "roms";
    fs::path dat = folder / "tos.dat";
    fs::path system = folder / "system";

    void SetUp() override {
        fs::create_directory(roms);
        folder.Write(roms / "a-tos162.img", kTos162);
        folder.Write(roms / "b-tos104.img", kTos104);
        folder.Write(roms / "c-tos306.img", kTos306);
        const std::string text = "clrmamepro (\n\tname \"tos\"\n)\n" + RomLine(kTos162, "tos162uk.img") +
                                 RomLine(kTos104, "tos104uk.img") + RomLine(kTos306, "tos306uk.img");
        folder.Write(dat, Bytes(text.begin(), text.end()));
    }

    CliRun Collect(const std::string& frontEnd, std::vector<fs::path> more = {}) const {
        std::vector<fs::path> arguments{"audit", roms, "--dat", dat, "--collect", system, "--for", frontEnd};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Cli(arguments);
    }
};

// RetroArch boots each with the libretro Hatari core, which switches to the
// machine a TOS needs: the 1.04 takes tos.img, for it runs as it is on the
// ST the core starts; the others go to hatari/tos under the DAT's names.
TEST_F(CollectFor, RetroArchTakesTosImgFromTheImageThatRunsOnItsDefaultMachine) {
    const CliRun run = Collect("retroarch");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string at = system.string();
    EXPECT_TRUE(Has(run.out, "\nCollected into " + at + " for RetroArch (libretro Hatari core): 3 written, 0 there already\n"
                             "  " + (system / "hatari" / "tos" / "tos162uk.img").string() + " from item 0\n"
                             "  " + (system / "tos.img").string() + " from item 1\n"
                             "  " + (system / "hatari" / "tos" / "tos306uk.img").string() + " from item 2\n"
                             "Chosen:\n"
                             "  tos.img: item 1 (" + (roms / "b-tos104.img").string() + "), of items 0, 1 and 2: it runs "
                             "as it is on st, the machine the front end starts\n"))
        << run.out;
    EXPECT_EQ(NamesIn(system), (std::vector<std::string>{"hatari", "tos.img"}));
    EXPECT_EQ(NamesIn(system / "hatari"), std::vector<std::string>{"tos"});
    EXPECT_EQ(NamesIn(system / "hatari" / "tos"), (std::vector<std::string>{"tos162uk.img", "tos306uk.img"}));
    EXPECT_EQ(ReadFile(system / "tos.img"), kTos104);

    const CliRun json = Collect("retroarch", {"--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json collected = Json::parse(json.out)["collected"];
    EXPECT_EQ(collected["for"], "retroarch");
    EXPECT_EQ(collected["written"].size(), 0u);
    EXPECT_EQ(collected["present"].size(), 3u);
    ASSERT_EQ(collected["chosen"].size(), 1u);
    EXPECT_EQ(collected["chosen"][0]["name"], "tos.img");
    EXPECT_EQ(collected["chosen"][0]["item"], 1);
    EXPECT_EQ(collected["chosen"][0]["reason"], "runs-on-default");
    EXPECT_EQ(collected["chosen"][0]["others"], Json::parse("[0, 2]"));
    EXPECT_EQ(collected["chosen"][0]["equals"], Json::array());
}

// MiSTer's core has no TT: the TT's TOS is not collected, saying why.
TEST_F(CollectFor, MisterRefusesATtsTos) {
    const CliRun run = Collect("mister");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "Not collected:\n  item 2: it does not boot with MiSTer Atari ST core (")) << run.out;
    EXPECT_EQ(ReadFile(system / "TOS.IMG"), kTos104);
    EXPECT_EQ(NamesIn(system), (std::vector<std::string>{"TOS.IMG", "tos162uk.img"}));
}

// Provenance's rules are not confirmed by any source: the image collected
// is said to be so, and the others are not collected, Provenance taking no
// more than its one file.
TEST_F(CollectFor, WhatNoSourceSaysBootsIsSaidToBeUnconfirmed) {
    const CliRun run = Collect("provenance");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "  " + (system / "tos.img").string() + " from item 0, whether it boots there not confirmed\n"
                             "Chosen:\n  tos.img: item 0 (" + (roms / "a-tos162.img").string() + "), of items 0, 1 and 2: no "
                             "source says whether any of them boots there, and it comes first in the collection's order\n"
                             "Not collected:\n  item 1: item 0 takes tos.img, and the front end takes no other image\n"))
        << run.out;
    EXPECT_EQ(NamesIn(system), std::vector<std::string>{"tos.img"});
    const Json collected = Json::parse(Collect("provenance", {"--json"}).out)["collected"];
    EXPECT_EQ(collected["unconfirmed"], Json::parse("[0]"));
}

// A byte-swapped download is collected as the image it is once swapped
// back, only with --repair.
TEST_F(CollectFor, ASwappedCopyIsCollectedRepairedWithRepair) {
    const fs::path swapped = folder.Write("swapped.img", ByteSwapped(kTos162));
    const std::vector<fs::path> base{"audit", swapped, "--dat", dat, "--collect", system, "--for", "retroarch"};
    const CliRun plain = Cli(base);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(Has(plain.out, "item 0: repairable (byte-swapped): add --repair")) << plain.out;
    EXPECT_FALSE(fs::exists(system));
    std::vector<fs::path> repairing = base;
    repairing.push_back("--repair");
    const CliRun repaired = Cli(repairing);
    ASSERT_EQ(repaired.status, 0) << repaired.err;
    EXPECT_EQ(ReadFile(system / "tos.img"), kTos162);
    EXPECT_EQ(NamesIn(system), std::vector<std::string>{"tos.img"});
}

// A file with other bytes under the front end's name is replaced only with
// --force, and an input never; a file where a folder of the front end's
// should be keeps only the files that go in it from being written.
TEST_F(CollectFor, WritesAsCollectWritesAndRefusesAFileInAFoldersPlace) {
    fs::create_directory(system);
    folder.Write(system / "tos.img", kTos162);
    const CliRun refused = Collect("retroarch");
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_TRUE(Has(refused.out, "item 1: " + (system / "tos.img").string() + " exists with other bytes: add --force"))
        << refused.out;
    EXPECT_EQ(ReadFile(system / "tos.img"), kTos162);
    EXPECT_EQ(NamesIn(system / "hatari" / "tos"), (std::vector<std::string>{"tos162uk.img", "tos306uk.img"}));

    const CliRun forced = Collect("retroarch", {"--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadFile(system / "tos.img"), kTos104);
    EXPECT_EQ(NamesIn(system), (std::vector<std::string>{"hatari", "tos.img"}));

    // Collecting into the folder audited: its tos.img, another image, is an input.
    fs::remove_all(system);
    folder.Write(roms / "tos.img", kTos162);
    const CliRun input = Cli({"audit", roms, "--dat", dat, "--collect", roms, "--for", "retroarch", "--force"});
    ASSERT_EQ(input.status, 0) << input.err;
    EXPECT_TRUE(Has(input.out, (roms / "tos.img").string() + " is one of the inputs: an input is never written over"))
        << input.out;
    EXPECT_EQ(ReadFile(roms / "tos.img"), kTos162);
    fs::remove(roms / "tos.img");
    fs::remove_all(roms / "hatari");

    fs::create_directory(system);
    folder.Write(system / "hatari", {'x'});
    for (const bool force : {false, true}) {
        const CliRun blocked = Collect("retroarch", force ? std::vector<fs::path>{"--force"} : std::vector<fs::path>{});
        ASSERT_EQ(blocked.status, 0) << blocked.err;
        EXPECT_TRUE(Has(blocked.out, "  item 0: " + (system / "hatari").string() + " is a file, not a folder\n"
                                     "  item 2: " + (system / "hatari").string() + " is a file, not a folder\n"))
            << blocked.out;
        EXPECT_EQ(ReadFile(system / "hatari"), Bytes{'x'});
        EXPECT_EQ(ReadFile(system / "tos.img"), kTos104);
        EXPECT_EQ(NamesIn(system), (std::vector<std::string>{"hatari", "tos.img"}));
    }
}

TEST_F(CollectFor, NeedsCollectAndAFrontEndOfTheTable) {
    const CliRun alone = Cli({"audit", roms, "--for", "retroarch"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, "quenlow-cli audit: --for is for --collect: add --collect FOLDER\nSee quenlow-cli audit --help.\n");
    const CliRun wrong = Collect("retroarc");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.err, "quenlow-cli audit: --for takes retroarch, hatarib, batocera, retrobat, emuelec, mister, "
                         "provenance or hatari, not retroarc; did you mean retroarch?\nSee quenlow-cli audit --help.\n");
    EXPECT_FALSE(fs::exists(system));
    const CliRun help = Cli({"audit", "--help"});
    EXPECT_TRUE(Has(help.out, "retroarch, hatarib, batocera, retrobat, emuelec, mister, provenance or hatari\n")) << help.out;
}

}  // namespace
}  // namespace quenlow
