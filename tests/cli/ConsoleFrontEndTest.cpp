// The console front end run as a program, as scripts run it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::RomImage;
using testing::TempFolder;
using Json = nlohmann::ordered_json;

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

std::string Quoted(const std::string& argument) {
    std::string quoted = "'";
    for (char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ConsoleFrontEnd : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tos = Image("tos104uk.img", RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false, 1024));
        emutos = Image("etos192us.img", RomImage(0, 0, {0x03, 0x17, 0x20, 0x24}, 0x00, true, 2048));
    }

    // A ROM image written at 14:05 UTC on 3 February 2001.
    std::string Image(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto file = images.Write(name, bytes);
        const timespec times[2] = {{981209100, 0}, {981209100, 0}};
        utimensat(AT_FDCWD, file.c_str(), times, 0);
        return file.string();
    }

    CliResult Cli(const std::vector<std::string>& arguments) {
        std::string command = Quoted(QUENLOW_CLI);
        for (const auto& argument : arguments) command += " " + Quoted(argument);
        command += " >" + Quoted((output / "out").string()) + " 2>" + Quoted((output / "err").string());
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(output / "out"), ReadAll(output / "err")};
    }

    TempFolder images, output;
    std::string tos, emutos;
};

TEST_F(ConsoleFrontEnd, PrintsTheDetailsOfEachFile) {
    const CliResult run = Cli({tos, emutos});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string first =
        "ROM Name: tos104uk.img\n"
        "ROM date: 03/02/2001 14:05\n"
        "ROM size: 1024\n"
        "ROM ID: 07\n"
        "ROM nation: United Kingdom\n"
        "TOS Version: 1.04\n"
        "TOS date: 06/04/1989\n"
        "Kind: unknown\n";
    const std::string second =
        "\n"
        "ROM Name: etos192us.img\n"
        "ROM date: 03/02/2001 14:05\n"
        "ROM size: 2048\n"
        "ROM ID: 00\n"
        "ROM nation: USA\n"
        "TOS Version: 1.3 (EmuTOS)\n"
        "TOS date: 17/03/2024\n"
        "Kind: unknown\n";
    EXPECT_EQ(run.out.rfind(first, 0), 0u) << run.out;
    EXPECT_NE(run.out.find(second), std::string::npos) << run.out;
}

TEST_F(ConsoleFrontEnd, GoesOnAfterAFailedLoad) {
    const std::string missing = (images / "missing.img").string();
    const std::string folder = (output / "empty").string();
    std::filesystem::create_directory(folder);
    const CliResult run = Cli({missing, tos, folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quenlow-cli: " + missing + ": Invalid argument to date encode.\n" +
                           "quenlow-cli: " + folder + ": no ROM image (*.img, *.rom, *.bin) in this folder\n");
    EXPECT_EQ(run.out.rfind("ROM Name: tos104uk.img\n", 0), 0u);
    EXPECT_EQ(run.out.find("\n\n"), std::string::npos);
}

TEST_F(ConsoleFrontEnd, JsonHasOneObjectPerFileInOrder) {
    const std::string missing = (images / "missing.img").string();
    const CliResult run = Cli({"--json", tos, missing, emutos});
    EXPECT_EQ(run.status, 1);
    // Written object by object, laid out as the whole array would be.
    Json results = Json::parse(run.out);
    EXPECT_EQ(results.dump(2) + "\n", run.out);
    // Each loaded file's object ends with its dump report (checked on its own below).
    for (auto& result : results) {
        EXPECT_EQ(result.contains("dump"), !result.contains("error"));
        result.erase("dump");
    }
    EXPECT_EQ(results.dump(2) + "\n",
              "[\n"
              "  {\n"
              "    \"path\": \"" + tos + "\",\n"
              "    \"name\": \"tos104uk.img\",\n"
              "    \"date\": \"03/02/2001 14:05\",\n"
              "    \"size\": \"1024\",\n"
              "    \"rom_id\": \"07\",\n"
              "    \"nation\": \"United Kingdom\",\n"
              "    \"tos_version\": \"1.04\",\n"
              "    \"tos_date\": \"06/04/1989\"\n"
              "  },\n"
              "  {\n"
              "    \"path\": \"" + missing + "\",\n"
              "    \"error\": \"Invalid argument to date encode.\"\n"
              "  },\n"
              "  {\n"
              "    \"path\": \"" + emutos + "\",\n"
              "    \"name\": \"etos192us.img\",\n"
              "    \"date\": \"03/02/2001 14:05\",\n"
              "    \"size\": \"2048\",\n"
              "    \"rom_id\": \"00\",\n"
              "    \"nation\": \"USA\",\n"
              "    \"tos_version\": \"1.3 (EmuTOS)\",\n"
              "    \"tos_date\": \"17/03/2024\"\n"
              "  }\n"
              "]\n");
}

TEST_F(ConsoleFrontEnd, JsonEscapesNamesAndKeepsThemUtf8) {
    const std::string quoted = Image("say \"hi\"\\ \xd0\x9f.img", RomImage(2, 6, {}, 0x02, false));
    const std::string raw = Image("raw\xff.img", RomImage(2, 6, {}, 0x02, false));
    const CliResult run = Cli({"--json", quoted, raw});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"name\": \"say \\\"hi\\\"\\\\ \xd0\x9f.img\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"raw\xef\xbf\xbd.img\""), std::string::npos) << run.out;
}

constexpr char kUsageLine[] = "usage: quenlow-cli [--json | --csv] [--recursive] FILE|FOLDER...\n";

TEST_F(ConsoleFrontEnd, CommandLine) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* outStart;
        const char* errStart;
    } cases[] = {
        {{}, 2, "", kUsageLine},
        {{"--json"}, 2, "", kUsageLine},
        {{"--frobnicate", "x.img"}, 2, "", "quenlow-cli: unknown option --frobnicate\nusage:"},
        {{"--json", "--csv", "x.img"}, 2, "", "quenlow-cli: --json and --csv cannot be given together\nusage:"},
        {{"--help"}, 0, kUsageLine, ""},
        {{"--version"}, 0, "quenlow-cli 2.9.5\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        const CliResult run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    }
}

TEST_F(ConsoleFrontEnd, AFileNamedLikeAnOptionAfterTheEndOfOptions) {
    const auto file = images.Write("--json", RomImage(1, 4, {}, 0x07, false));
    const CliResult run = Cli({"--", file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("ROM Name: --json\n", 0), 0u);
}

// A TOS 1.04 image whose CRC-32 is that of a UK 1.04 the catalogue lists.
Bytes KnownTos104() {
    Bytes image = testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000, .osConf = 0x0007});
    testing::ForceCrc32(image, image.size() - 4, 0xa50d1d43);
    return image;
}

// A TT image whose chips 0 and 2 of 4 fail their checksum.
Bytes BadTt() {
    Bytes image = testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0306, .osConf = 0x0002}), 4);
    image[0x800] ^= 1;
    image[0x802] ^= 1;
    return image;
}

const std::string kDateError = Utf8(WithFullStop(kDateEncodeError));

constexpr char kKnownSource[] = "mamedev/mame src/mame/atari/atarist.cpp @76ed70797cb0";

TEST_F(ConsoleFrontEnd, TextGivesTheDumpReportAfterTheDetails) {
    const std::string known = Image("known.img", KnownTos104());
    const CliResult run = Cli({known});
    EXPECT_EQ(run.status, 0);
    const std::size_t report = run.out.find("Kind:");
    ASSERT_NE(report, std::string::npos) << run.out;
    const std::string lines = run.out.substr(report);
    EXPECT_EQ(lines.substr(0, lines.find("CRC-32:")),
              "Kind: TOS for ST/Mega ST, base FC0000\n"
              "Video: PAL, country code 3 (UK)\n"
              "ROM checksum: none stored\n"
              "Known dump: 1.04 uk ST/Mega ST whole (" + std::string(kKnownSource) + ")\n"
              "Problems: none\n");
    EXPECT_NE(lines.find("CRC-32: a50d1d43\nMD5: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nSHA-1: "), std::string::npos) << lines;

    const std::string emutos13 = Image("etos1024k.img", testing::EmuTosImage(1024 * kKiB, 0x010F, "1.3"));
    const std::string tt = Image("tt.img", BadTt());
    const CliResult more = Cli({emutos13, tt});
    EXPECT_NE(more.out.find("Kind: EmuTOS for ST/STE/TT/Falcon/ARAnyM, base E00000\nVideo: PAL, country code 127 (all)\n"
                            "EmuTOS version: 1.3\nROM checksum: none stored\n"),
              std::string::npos)
        << more.out;
    EXPECT_NE(more.out.find("Kind: TOS for TT, base E00000\nVideo: NTSC, country code 1 (DE)\nROM checksum: bad (chips 0, "
                            "2)\nKnown dump: none\nProblem: bad-rom-crc: The ROM checksum of chip 0"),
              std::string::npos)
        << more.out;
}

TEST_F(ConsoleFrontEnd, JsonGivesTheDumpReportWithItsKeys) {
    const std::string known = Image("known.img", KnownTos104());
    const std::string huge = Image("huge.img", testing::TosImage(64));
    std::filesystem::resize_file(huge, 3 * 1024 * kKiB);
    const CliResult run = Cli({"--json", known, huge});
    EXPECT_EQ(run.status, 0);
    const Json results = Json::parse(run.out);
    ASSERT_EQ(results.size(), 2u);

    Json dump = results[0]["dump"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : dump.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "base", "video", "country_code", "machine", "emutos_version",
                                              "crc32", "md5", "sha1", "rom_crc", "bad_chips", "known", "problems"}));
    EXPECT_EQ(dump["md5"].get<std::string>().size(), 32u);
    EXPECT_EQ(dump["sha1"].get<std::string>().size(), 40u);
    dump.erase("md5");
    dump.erase("sha1");
    EXPECT_EQ(dump, Json::parse(R"({"kind": "tos", "base": "FC0000", "video": "PAL", "country_code": 3,
        "machine": "ST/Mega ST", "emutos_version": null, "crc32": "a50d1d43", "rom_crc": "none", "bad_chips": [],
        "known": [{"version": "1.04", "country": "uk", "machine": "ST/Mega ST", "part": "whole",
                   "source": "mamedev/mame src/mame/atari/atarist.cpp @76ed70797cb0"}],
        "problems": []})"));

    const Json& large = results[1]["dump"];
    EXPECT_EQ(large["crc32"], nullptr);
    EXPECT_EQ(large["md5"], nullptr);
    EXPECT_EQ(large["sha1"], nullptr);
    ASSERT_EQ(large["problems"].size(), 1u);
    EXPECT_EQ(large["problems"][0]["code"], "too-large");
}

TEST_F(ConsoleFrontEnd, CsvHasAHeaderAndOneQuotedRowPerFile) {
    const std::string odd = Image("tt, \"bad\".img", BadTt());
    const std::string missing = (images / "missing.img").string();
    const CliResult run = Cli({"--csv", odd, missing});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::string header, row, failed, more;
    std::getline(lines, header);
    std::getline(lines, row);
    std::getline(lines, failed);
    EXPECT_FALSE(std::getline(lines, more));
    EXPECT_EQ(header, "path,name,date,size,rom_id,nation,tos_version,tos_date,kind,base,video,country_code,machine,"
                      "emutos_version,crc32,md5,sha1,rom_crc,bad_chips,known,problems,error");
    const std::string quotedPath = "\"" + odd.substr(0, odd.find('"')) + "\"\"bad\"\".img\"";
    EXPECT_EQ(row.rfind(quotedPath + ",\"tt, \"\"bad\"\".img\",03/02/2001 14:05,524288,", 0), 0u) << row;
    EXPECT_NE(row.find(",tos,E00000,NTSC,1,TT,,"), std::string::npos) << row;
    EXPECT_TRUE(row.ends_with(",bad,0;2,,bad-rom-crc,")) << row;
    EXPECT_EQ(failed, missing + ",,,,,,,,,,,,,,,,,,,,," + kDateError);
}

TEST_F(ConsoleFrontEnd, AFolderStandsForItsImagesInNameOrder) {
    TempFolder shelf;
    const Bytes image = RomImage(2, 6, {}, 0x02, false);
    for (const char* name : {"b.img", "A.ROM", "c.Bin", "notes.txt", "img", "sub/d.img", "sub/deeper/e.rom"}) {
        std::filesystem::create_directories((shelf / name).parent_path());
        shelf.Write(name, image);
    }
    std::filesystem::create_directory(shelf / "empty");
    // Links back up, to a folder and in a loop, are never followed.
    std::filesystem::create_directory_symlink(shelf.path(), shelf / "sub" / "up");
    std::filesystem::create_symlink(shelf / "loop-b.img", shelf / "loop-a.img");
    std::filesystem::create_symlink(shelf / "loop-a.img", shelf / "loop-b.img");
    const std::string folder = shelf.path().string();
    const auto names = [](const std::string& out) {
        std::string listed;
        for (std::size_t at = out.find("ROM Name: "); at != std::string::npos; at = out.find("ROM Name: ", at + 1))
            listed += out.substr(at + 10, out.find('\n', at) - at - 10) + " ";
        return listed;
    };

    const CliResult flat = Cli({folder});
    EXPECT_EQ(names(flat.out), "A.ROM b.img c.Bin ");
    EXPECT_EQ(flat.status, 1);  // the link loop does not load
    EXPECT_EQ(flat.err, "quenlow-cli: " + folder + "/loop-a.img: " + kDateError + "\n" + "quenlow-cli: " + folder +
                            "/loop-b.img: " + kDateError + "\n");

    std::filesystem::remove(shelf / "loop-a.img");
    std::filesystem::remove(shelf / "loop-b.img");
    for (const char* recursive : {"--recursive", "-r"}) {
        const CliResult deep = Cli({recursive, folder});
        EXPECT_EQ(deep.status, 0) << deep.err;
        EXPECT_EQ(names(deep.out), "A.ROM b.img c.Bin d.img e.rom ");
    }

    const std::string empty = (shelf / "empty").string();
    const CliResult none = Cli({"-r", empty, folder + "/b.img"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quenlow-cli: " + empty + ": no ROM image (*.img, *.rom, *.bin) in this folder or below it\n");
    EXPECT_EQ(names(none.out), "b.img ");
}

}  // namespace
}  // namespace quenlow
