// The console front end run as a program, as scripts run it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::RomImage;
using testing::TempFolder;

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
    EXPECT_EQ(run.out,
              "ROM Name: tos104uk.img\n"
              "ROM date: 03/02/2001 14:05\n"
              "ROM size: 1024\n"
              "ROM ID: 07\n"
              "ROM nation: United Kingdom\n"
              "TOS Version: 1.04\n"
              "TOS date: 06/04/1989\n"
              "\n"
              "ROM Name: etos192us.img\n"
              "ROM date: 03/02/2001 14:05\n"
              "ROM size: 2048\n"
              "ROM ID: 00\n"
              "ROM nation: USA\n"
              "TOS Version: 1.3 (EmuTOS)\n"
              "TOS date: 17/03/2024\n");
}

TEST_F(ConsoleFrontEnd, GoesOnAfterAFailedLoad) {
    const std::string missing = (images / "missing.img").string();
    const std::string folder = images.path().string();
    const CliResult run = Cli({missing, tos, folder});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quenlow-cli: " + missing + ": Invalid argument to date encode.\n" +
                           "quenlow-cli: " + folder + ": Invalid argument to date encode.\n");
    EXPECT_EQ(run.out.rfind("ROM Name: tos104uk.img\n", 0), 0u);
    EXPECT_EQ(run.out.find("\n\n"), std::string::npos);
}

TEST_F(ConsoleFrontEnd, JsonHasOneObjectPerFileInOrder) {
    const std::string missing = (images / "missing.img").string();
    const CliResult run = Cli({"--json", tos, missing, emutos});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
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

TEST_F(ConsoleFrontEnd, CommandLine) {
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* outStart;
        const char* errStart;
    } cases[] = {
        {{}, 2, "", "usage: quenlow-cli [--json] FILE...\n"},
        {{"--json"}, 2, "", "usage: quenlow-cli [--json] FILE...\n"},
        {{"--frobnicate", "x.img"}, 2, "", "quenlow-cli: unknown option --frobnicate\nusage:"},
        {{"--help"}, 0, "usage: quenlow-cli [--json] FILE...\n", ""},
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

}  // namespace
}  // namespace quenlow
