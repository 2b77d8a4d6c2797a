// The report over an archive's members: their names shown safely, and an
// archive whose time the window's date field cannot hold reported all the
// same. In process, on every platform: the odd names are inside the archive.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "tests/inspect/collection/TestArchives.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using Json = nlohmann::json;

// Sets `file`'s last-write time to noon on 15 June 1975, a time no time zone
// moves out of 1975.
void DateIn1975(const fs::path& file) {
    using namespace std::chrono;
    const auto target = sys_days{year{1975} / 6 / 15} + hours{12};
    const auto before = duration_cast<fs::file_time_type::duration>(system_clock::now() - target);
    fs::last_write_time(file, fs::file_time_type::clock::now() - before);
}

class ArchiveReport : public ::testing::Test {
protected:
    void SetUp() override {
        const Bytes image = TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000});
        archive = folder.Write("odd.tar", MakeArchive(Writer::Tar, {{"new\nline.img", image},
                                                                    {"esc\x1b[2J.img", image},
                                                                    {"c1\xc2\x9b.img", image}}));
        DateIn1975(archive);
    }

    TempFolder folder;
    fs::path archive;
};

TEST_F(ArchiveReport, MembersAreReportedWhateverTheArchivesTimeAndNamedSafely) {
    const CliRun text = Cli({archive});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, "quenlow-cli: " + archive.string() +
                            ": its time is outside 1980-2107: Invalid argument to date encode.\n");
    for (const char* shown : {"new\\nline.img", "esc\\x1b[2J.img", "c1\\u009b.img"}) {
        SCOPED_TRACE(shown);
        EXPECT_TRUE(Has(text.out, "ROM Name: " + std::string(shown) + "\nROM date: 15/06/1975 ")) << text.out;
    }
    EXPECT_FALSE(Has(text.out, "\x1b"));

    const CliRun csv = Cli({"--csv", archive});
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 4) << csv.out;
    EXPECT_TRUE(Has(csv.out, ",c1\\u009b.img,15/06/1975 ")) << csv.out;
    EXPECT_TRUE(Has(csv.out, ",Invalid argument to date encode.,its time is outside 1980-2107\n")) << csv.out;

    const CliRun json = Cli({"--json", archive});
    const Json results = Json::parse(json.out);
    ASSERT_EQ(results.size(), 3u);
    // JSON's own escapes keep these names as they are.
    EXPECT_EQ(results[0]["name"], "new\nline.img");
    EXPECT_EQ(results[2]["name"], "c1\xc2\x9b.img");
    for (const auto& result : results) {
        EXPECT_FALSE(result.contains("name_bytes"));
        EXPECT_EQ(result["cause"], "its time is outside 1980-2107");
        EXPECT_TRUE(result["dump"].is_object());
    }
}

// The audit shows the same names as safely.
TEST_F(ArchiveReport, TheAuditShowsMembersNamesSafely) {
    const CliRun text = Cli({"audit", archive});
    EXPECT_TRUE(Has(text.out, " [new\\nline.img]")) << text.out;
    EXPECT_TRUE(Has(text.out, " [c1\\u009b.img]")) << text.out;
    EXPECT_FALSE(Has(text.out, "\x1b")) << text.out;

    const CliRun csv = Cli({"audit", "--csv", archive});
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 4) << csv.out;  // a row for each member
    const std::string row = archive.string() + ",new\\nline.img,";
    EXPECT_TRUE(Has(csv.out, row)) << csv.out;

    const CliRun json = Cli({"audit", "--json", archive});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json result = Json::parse(json.out);
    const Json& paths = result["items"][0]["paths"];
    ASSERT_GE(paths.size(), 1u) << json.out;
    EXPECT_EQ(paths[0]["member"], "new\nline.img");
}

}  // namespace
}  // namespace quenlow
