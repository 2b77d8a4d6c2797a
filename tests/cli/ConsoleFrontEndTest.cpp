// The console front end run as a program, as scripts run it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inspect/dump/KnownDumps.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::kKiB;
using testing::RomImage;
using testing::TempFolder;
using Json = nlohmann::ordered_json;

struct CliResult {
    int status;  // -1 when a signal ended the program
    std::string out;
    std::string err;
    int signal = 0;  // the signal that ended it
};

// A file descriptor, closed when it goes.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// What the child does before it becomes quenlow-cli: give up root, change
// its environment. False ends it with status 125.
using ChildSetUp = std::function<bool()>;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A case of a table of runs: the exit status and the errors it gives.
struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string err;
};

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

    CliResult Cli(const std::vector<std::string>& arguments, const ChildSetUp& setUp = {}) {
        const Fd out(open((output / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        CliResult run = CliWritingTo(out.get(), arguments, setUp);
        run.out = ReadAll(output / "out");
        return run;
    }

    // Runs quenlow-cli with its standard output on `out`; its errors are kept.
    CliResult CliWritingTo(int out, const std::vector<std::string>& arguments, const ChildSetUp& setUp = {}) {
        const Fd err(open((output / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        const pid_t child = fork();
        if (child == 0) {
            if (dup2(out, STDOUT_FILENO) < 0 || dup2(err.get(), STDERR_FILENO) < 0 || (setUp && !setUp())) _exit(125);
            std::vector<char*> argv{const_cast<char*>(QUENLOW_CLI)};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(QUENLOW_CLI, argv.data());
            _exit(126);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) return {-1, "", "cannot run quenlow-cli"};
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ReadAll(output / "err"),
                WIFSIGNALED(status) ? WTERMSIG(status) : 0};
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
    EXPECT_EQ(run.err, "quenlow-cli: " + missing + ": no such file or folder: Invalid argument to date encode.\n" +
                           "quenlow-cli: " + folder + ": no ROM image (*.img, *.rom, *.bin) or archive in this folder\n");
    EXPECT_EQ(run.out.rfind("ROM Name: tos104uk.img\n", 0), 0u);
    EXPECT_EQ(run.out.find("\n\n"), std::string::npos);
}

// One wording for a file that is not there, whichever command is given it.
TEST_F(ConsoleFrontEnd, AMissingFileIsCalledTheSameInEveryCommand) {
    const std::string missing = (images / "missing.img").string(), out = (output / "out.img").string();
    const std::string said = missing + ": no such file or folder";
    const RunCase cases[] = {
        {"the report", {missing}, 1, "quenlow-cli: " + said},
        {"split", {"split", missing}, 1, "quenlow-cli split: " + said},
        {"join", {"join", tos, missing, "-o", out}, 1, "quenlow-cli join: " + said},
        {"repair", {"repair", missing, "-o", out}, 1, "quenlow-cli repair: " + said},
        {"fix-crc", {"fix-crc", missing, "-o", out}, 1, "quenlow-cli fix-crc: " + said},
        {"compare", {"compare", tos, missing}, 2, "quenlow-cli compare: " + said},
        {"audit", {"audit", missing}, 1, "quenlow-cli audit: " + said},
        {"dat", {"dat", missing, "-o", (output / "out.dat").string()}, 1, "quenlow-cli dat: " + said},
        {"audit --dat", {"audit", tos, "--dat", (images / "missing.dat").string()}, 2,
         "quenlow-cli audit: " + (images / "missing.dat").string() + ": no such file or folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    }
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
              "    \"error\": \"Invalid argument to date encode.\",\n"
              "    \"cause\": \"no such file or folder\"\n"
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
        // Options without a file: what is missing is said, and where the usage is.
        {{"--json"}, 2, "", "quenlow-cli: no file or folder given: name the images, folders or archives to report\nSee quenlow-cli --help.\n"},
        {{"-r"}, 2, "", "quenlow-cli: no file or folder given: name the images, folders or archives to report\nSee quenlow-cli --help.\n"},
        {{"--frobnicate", "x.img"}, 2, "", "quenlow-cli: unknown option --frobnicate\nSee quenlow-cli --help.\n"},
        {{"--json", "--csv", "x.img"}, 2, "", "quenlow-cli: --json and --csv cannot be given together\nSee quenlow-cli --help.\n"},
        {{"--help"}, 0, kUsageLine, ""},
        {{"--version"}, 0, "quenlow-cli 2.9.5\n", ""},
        // A first word that is no file, a letter or two from a command.
        {{"spilt", "x.img"}, 2, "", "quenlow-cli: spilt is no command or file; did you mean split?\n"},
        {{"jion"}, 2, "", "quenlow-cli: jion is no command or file; did you mean join?\n"},
        {{"fixcrc", "x.img"}, 2, "", "quenlow-cli: fixcrc is no command or file; did you mean fix-crc?\n"},
        {{"comapre"}, 2, "", "quenlow-cli: comapre is no command or file; did you mean compare?\n"},
        // A command in capitals, or with a capital, is no command: split runs as split alone.
        {{"SPLIT", "x.img", "-o", "d"}, 2, "", "quenlow-cli: SPLIT is no command or file; did you mean split?\n"},
        {{"JOIN", "a", "b"}, 2, "", "quenlow-cli: JOIN is no command or file; did you mean join?\n"},
        {{"Spilt"}, 2, "", "quenlow-cli: Spilt is no command or file; did you mean split?\n"},
        // Further from every command, or with a folder: a file that is missing.
        {{"splitter"}, 1, "", "quenlow-cli: splitter: no such file or folder"},
        {{"./spilt"}, 1, "", "quenlow-cli: ./spilt: no such file or folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        const CliResult run = Cli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    }
}

// A file whose name is a letter from a command's is that file.
TEST_F(ConsoleFrontEnd, AFileNamedNearlyLikeACommandIsThatFile) {
    images.Write("spilt", RomImage(1, 4, {}, 0x07, false));
    const std::string folder = images.path().string();
    const CliResult run = Cli({"spilt"}, [&] { return chdir(folder.c_str()) == 0; });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("ROM Name: spilt\n", 0), 0u) << run.out;
}

TEST_F(ConsoleFrontEnd, AFileNamedLikeAnOptionAfterTheEndOfOptions) {
    const auto file = images.Write("--json", RomImage(1, 4, {}, 0x07, false));
    const CliResult run = Cli({"--", file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("ROM Name: --json\n", 0), 0u);
}

// The catalogue's first row of a whole 192 KiB image that lists a CRC-32
// alone: a synthetic file can be made to match it, where a SHA-1 listed too
// would rule the file out.
const KnownDump& RowWithOnlyACrc32() {
    for (const auto& row : KnownDumps())
        if (row.size == 192 * kKiB && row.part == "whole" && row.md5.empty() && row.sha1.empty()) return row;
    throw std::runtime_error("no row of 192 KiB lists only a CRC-32");
}

// A TOS 1.04 image whose CRC-32 is that of the row above.
Bytes KnownTos104() {
    Bytes image = testing::TosImage(192 * kKiB, {.version = 0x0104, .base = 0xFC0000, .osConf = 0x0007});
    const std::string crc32(RowWithOnlyACrc32().crc32);
    testing::ForceCrc32(image, image.size() - 4, static_cast<std::uint32_t>(std::stoul(crc32, nullptr, 16)));
    return image;
}

// The row above as the text report names it.
std::string KnownRowText() {
    const KnownDump& row = RowWithOnlyACrc32();
    std::string text(row.version);
    for (const std::string_view word : {row.country, row.machine, row.part})
        if (!word.empty()) text += " " + std::string(word);
    return text + " (" + std::string(row.source) + ")";
}

// A TT image whose chips 0 and 2 of 4 fail their checksum.
Bytes BadTt() {
    Bytes image = testing::SealChips(testing::TosImage(512 * kKiB, {.version = 0x0306, .osConf = 0x0002}), 4);
    image[0x800] ^= 1;
    image[0x802] ^= 1;
    return image;
}

const std::string kDateError = Utf8(WithFullStop(kDateEncodeError));

TEST_F(ConsoleFrontEnd, TextGivesTheDumpReportAfterTheDetails) {
    const std::string known = Image("known.img", KnownTos104());
    const CliResult run = Cli({known});
    EXPECT_EQ(run.status, 0);
    const std::size_t report = run.out.find("Kind:");
    ASSERT_NE(report, std::string::npos) << run.out;
    const std::string lines = run.out.substr(report);
    EXPECT_EQ(lines.substr(0, lines.find("CRC-32:")),
              "Kind: TOS for ST/Mega ST, base FC0000\n"
              "Runs on: ST and Mega ST (real hardware); in Hatari, choose the machine type st.\n"
              "Front ends:\n"
              "  retroarch: tos.img in RetroArch's system folder; not on its check's list, which stops nothing; boots on "
              "st (its default); on ste, tt and falcon, Hatari switches to the ST.\n"
              "  hatarib: tos.img in RetroArch's system folder; no hash check; boots on st (its default) and megast; "
              "on ste, megaste, tt and falcon, Hatari switches to the ST.\n"
              "  batocera: tos.img in /userdata/bios; not on its check's list (it says INVALID), which stops nothing; "
              "boots on st (its default); on ste, megaste, tt and falcon, Hatari switches to the ST.\n"
              "  retrobat: tos.img in RetroBat's bios folder; no hash check; boots on st (its default); on ste, "
              "tt and falcon, Hatari switches to the ST.\n"
              "  emuelec: tos.img in /storage/roms/bios; not on its check's list (it says UNTESTED), which stops "
              "nothing; boots on st (its default); on ste, tt and falcon, Hatari switches to the ST.\n"
              "  mister: TOS.IMG in games/AtariST; no hash check; boots on st (its default), not on ste and megaste.\n"
              "  provenance: tos.img in Documents/BIOS/com.provenance.atarist; not on its check's list, and whether "
              "that stops it is not confirmed; whether it boots is not confirmed.\n"
              "  hatari: tos.img in Hatari's data folder (/usr/local/share/hatari by default); no hash check; boots on "
              "st (its default) and megast; on ste, megaste, tt and falcon, Hatari switches to the ST.\n"
              "Video: PAL\n"
              "Header country code: 3 (UK)\n"
              "ROM checksum: none stored\n"
              "Known dump: " + KnownRowText() + "\n"
              "Problems: none\n");
    EXPECT_NE(lines.find("CRC-32: " + std::string(RowWithOnlyACrc32().crc32) + "\nMD5: "), std::string::npos) << lines;
    EXPECT_NE(lines.find("\nSHA-1: "), std::string::npos) << lines;

    const std::string emutos13 = Image("etos1024k.img", testing::EmuTosImage(1024 * kKiB, 0x010F, "1.3"));
    const std::string tt = Image("tt.img", BadTt());
    const CliResult more = Cli({emutos13, tt});
    EXPECT_NE(more.out.find("Kind: EmuTOS for ST/STE/TT/Falcon/ARAnyM, base E00000\n"
                            "Runs on: Emulators only, not real hardware: ST, Mega ST, STE, Mega STE, TT, Falcon and "
                            "ARAnyM; in Hatari, choose the machine type falcon.\nFront ends:\n"
                            "  retroarch: tos.img in RetroArch's system folder; not on its check's list, which stops "
                            "nothing; boots on st (its default) and ste, not on tt and falcon: on a TT or Falcon it "
                            "needs a Hatari newer than 2.3.1, and the core's is 1.8.0.\n"),
              std::string::npos)
        << more.out;
    EXPECT_NE(more.out.find("falcon.\nVideo: PAL\n"
                            "Header country code: 127 (all)\nEmuTOS version: 1.3\nROM checksum: none stored\n"),
              std::string::npos)
        << more.out;
    EXPECT_NE(more.out.find("Kind: TOS for TT, base E00000\n"
                            "Runs on: TT (real hardware); in Hatari, choose the machine type tt.\nVideo: NTSC\nHeader country code: 1 (DE)\n"
                            "ROM checksum: bad (chips 0, 2)\nKnown dump: none\n"
                            "Problem: bad-rom-crc: The ROM checksum of chip 0"),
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
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "kind_text", "base", "video", "country_code", "machine", "emutos_version",
                                              "runs_on", "frontends", "crc32", "md5", "sha1", "rom_crc", "bad_chips", "known",
                                              "known_repaired", "problems", "verdict"}));
    EXPECT_EQ(dump["md5"].get<std::string>().size(), 32u);
    EXPECT_EQ(dump["sha1"].get<std::string>().size(), 40u);
    // A front end each, in the table's order, with these keys.
    const Json& frontEnds = dump["frontends"];
    ASSERT_EQ(frontEnds.size(), 8u);
    std::vector<std::string> names;
    for (const Json& fit : frontEnds) {
        names.push_back(fit["name"]);
        std::vector<std::string> fitKeys;
        for (const auto& [key, value] : fit.items()) fitKeys.push_back(key);
        EXPECT_EQ(fitKeys, (std::vector<std::string>{"name", "folder", "file", "accepted", "boots", "text"}));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"retroarch", "hatarib", "batocera", "retrobat", "emuelec", "mister",
                                               "provenance", "hatari"}));
    EXPECT_EQ(frontEnds[0], Json::parse(R"({"name": "retroarch", "folder": "RetroArch's system folder",
        "file": "tos.img", "accepted": false, "boots": true,
        "text": "tos.img in RetroArch's system folder; not on its check's list, which stops nothing; boots on st (its default); on ste, tt and falcon, Hatari switches to the ST."})"));
    EXPECT_EQ(frontEnds[5]["file"], "TOS.IMG");
    EXPECT_EQ(frontEnds[5]["accepted"], true);
    EXPECT_EQ(frontEnds[6]["boots"], nullptr);
    dump.erase("md5");
    dump.erase("sha1");
    dump.erase("frontends");
    const KnownDump& row = RowWithOnlyACrc32();
    const auto orNull = [](std::string_view text) { return text.empty() ? Json(nullptr) : Json(std::string(text)); };
    Json expected = Json::parse(R"({"kind": "tos", "kind_text": "TOS for ST/Mega ST, base FC0000", "base": "FC0000", "video": "PAL", "country_code": 3,
        "machine": "ST/Mega ST", "emutos_version": null,
        "runs_on": {"machines": ["ST", "Mega ST"], "real_hardware": true, "emulator": {"hatari": "st"},
                    "text": "ST and Mega ST (real hardware); in Hatari, choose the machine type st.",
                    "source": "hatari/hatari src/tos.c @e77819f73a30 l.889-902", "derived": false},
        "crc32": null, "rom_crc": "none", "bad_chips": [],
        "known": null, "known_repaired": null, "problems": [], "verdict": "good"})");
    expected["crc32"] = std::string(row.crc32);
    expected["known"] = Json::array({{{"version", std::string(row.version)},
                                      {"country", orNull(row.country)},
                                      {"machine", orNull(row.machine)},
                                      {"part", std::string(row.part)},
                                      {"source", std::string(row.source)}}});
    EXPECT_EQ(dump, expected);

    const Json& large = results[1]["dump"];
    EXPECT_EQ(large["crc32"], nullptr);
    EXPECT_EQ(large["md5"], nullptr);
    EXPECT_EQ(large["sha1"], nullptr);
    ASSERT_EQ(large["problems"].size(), 1u);
    EXPECT_EQ(large["problems"][0]["code"], "too-large");
    // Neither hashed nor checked, the file is said to run nowhere.
    EXPECT_EQ(large["runs_on"], nullptr);
    EXPECT_EQ(large["frontends"], nullptr);
}

TEST_F(ConsoleFrontEnd, CsvHasAHeaderAndOneQuotedRowPerFile) {
    const std::string odd = Image("tt, \"bad\".img", BadTt());
    const std::string missing = (images / "missing.img").string();
    const std::string old = Image("old.img", RomImage(2, 6, {}, 0x02, false));
    const timespec epoch[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, old.c_str(), epoch, 0), 0);
    const std::string good = Image("known.img", KnownTos104());
    const std::string emutos = Image("etos1024k.img", testing::EmuTosImage(1024 * kKiB, 0x010F, "1.3"));
    const CliResult run = Cli({"--csv", odd, missing, old, good, emutos});
    EXPECT_EQ(run.status, 1);
    std::istringstream lines(run.out);
    std::string header, row, failed, dated, fits, emulatorsOnly, more;
    std::getline(lines, header);
    std::getline(lines, row);
    std::getline(lines, failed);
    std::getline(lines, dated);
    std::getline(lines, fits);
    std::getline(lines, emulatorsOnly);
    EXPECT_FALSE(std::getline(lines, more));
    EXPECT_EQ(header, "path,name,date,size,rom_id,nation,tos_version,tos_date,kind,base,video,country_code,machine,"
                      "emutos_version,runs_on,real_hardware,frontends,crc32,md5,sha1,rom_crc,bad_chips,known,known_repaired,"
                      "problems,verdict,error,cause");
    const std::string quotedPath = "\"" + odd.substr(0, odd.find('"')) + "\"\"bad\"\".img\"";
    EXPECT_EQ(row.rfind(quotedPath + ",\"tt, \"\"bad\"\".img\",03/02/2001 14:05,524288,", 0), 0u) << row;
    // A bad dump fits no front end: its cell is empty.
    EXPECT_NE(row.find(",tos,E00000,NTSC,1,TT,,TT,true,,"), std::string::npos) << row;
    EXPECT_TRUE(row.ends_with(",bad,0;2,,,bad-rom-crc,bad,,")) << row;
    // Every column but the path's, the error's and the cause's empty.
    EXPECT_EQ(failed, missing + std::string(std::ranges::count(header, ',') - 1, ',') + kDateError +
                          ",no such file or folder");
    // A file whose time the window refuses is reported, its error beside it.
    EXPECT_EQ(dated.rfind(old + ",old.img,01/01/1970 00:00,", 0), 0u) << dated;
    EXPECT_TRUE(dated.ends_with("," + kDateError + ",its time is outside 1980-2107")) << dated;
    // The front ends a good image boots on; Provenance's is not confirmed.
    EXPECT_NE(fits.find(",ST;Mega ST,true,retroarch;hatarib;batocera;retrobat;emuelec;mister;hatari,"),
              std::string::npos)
        << fits;
    // Emulators only; not MiSTer's core, where that is not confirmed.
    EXPECT_NE(emulatorsOnly.find(",ST;Mega ST;STE;Mega STE;TT;Falcon;ARAnyM,false,retroarch;hatarib;batocera;retrobat;"
                                 "emuelec;hatari,"),
              std::string::npos)
        << emulatorsOnly;
}

// A file's name as the text and CSV show it, and as JSON holds it.
struct NameCase {
    const char* name;
    std::string file;   // the name's bytes
    std::string shown;  // in the text and CSV
};

const NameCase kNameCases[] = {
    {"a line feed", "new\nline.img", "new\\nline.img"},
    {"a carriage return and a tab", "tab\tcr\r.img", "tab\\tcr\\r.img"},
    {"a terminal's escape", "esc\x1b[2J.img", "esc\\x1b[2J.img"},
    {"DEL", "del\x7f.img", "del\\x7f.img"},
    {"a C1 control in UTF-8", "c1\xc2\x9b.img", "c1\\u009b.img"},
    {"a byte that is no UTF-8", "raw\xff.img", "raw\\xff.img"},
    {"letters beyond ASCII and a backslash", "\xc3\xa9t\xc3\xa9\\.img", "\xc3\xa9t\xc3\xa9\\.img"},
};

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    return bytes;
}

// A name can never forge a line of the text or the CSV, nor steer a
// terminal; the JSON gives it back exactly, by `_bytes` where it is no UTF-8.
TEST_F(ConsoleFrontEnd, NamesAreShownSafelyAndJsonKeepsThemExactly) {
    TempFolder shelf;
    const std::string folder = shelf.path().string();
    std::vector<std::string> missing;
    for (const auto& c : kNameCases) {
        shelf.Write(c.file, RomImage(2, 6, {}, 0x02, false));
        missing.push_back((images / c.file).string());
    }

    const CliResult text = Cli({folder});
    EXPECT_EQ(text.status, 0) << text.err;
    std::istringstream lines(text.out);
    std::size_t reported = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.empty() || line.find(": ") != std::string::npos) << "a line of no label: " << line;
        reported += line.starts_with("ROM Name: ");
    }
    EXPECT_EQ(reported, std::size(kNameCases));
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(text.out.find("Path: " + folder + "/" + c.shown + "\nROM Name: " + c.shown + "\n"), std::string::npos)
            << text.out;
    }

    const CliResult csv = Cli({"--csv", folder});
    EXPECT_EQ(std::ranges::count(csv.out, '\n'), 1 + std::ssize(kNameCases)) << csv.out;
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(csv.out.find("\n" + folder + "/" + c.shown + "," + c.shown + ","), std::string::npos) << csv.out;
    }

    const CliResult json = Cli({"--json", folder});
    const Json results = Json::parse(json.out);
    ASSERT_EQ(results.size(), std::size(kNameCases));
    for (const auto& result : results) {
        const std::string path = result.contains("path_bytes") ? FromHex(result["path_bytes"]) : std::string(result["path"]);
        const std::string name = result.contains("name_bytes") ? FromHex(result["name_bytes"]) : std::string(result["name"]);
        const auto named = std::ranges::find(kNameCases, name, &NameCase::file);
        ASSERT_NE(named, std::end(kNameCases)) << result.dump();
        SCOPED_TRACE(named->name);
        EXPECT_EQ(path, folder + "/" + named->file);
        // Only a name UTF-8 cannot give needs its bytes.
        EXPECT_EQ(result.contains("name_bytes"), named->file == "raw\xff.img");
    }

    // The audit's JSON, which could not be written at all for a name that is
    // no UTF-8, keeps every name; its text shows them as the report does.
    const CliResult audit = Cli({"audit", "--json", folder});
    EXPECT_EQ(audit.status, 0) << audit.err;
    std::vector<std::string> audited, expectedPaths;
    const Json auditedJson = Json::parse(audit.out);
    for (const auto& item : auditedJson["items"])
        for (const auto& part : item["paths"])
            audited.push_back(part.contains("path_bytes") ? FromHex(part["path_bytes"]) : std::string(part["path"]));
    for (const auto& c : kNameCases) expectedPaths.push_back(folder + "/" + c.file);
    std::ranges::sort(audited);
    std::ranges::sort(expectedPaths);
    EXPECT_EQ(audited, expectedPaths);
    const CliResult auditText = Cli({"audit", folder});
    for (const auto& c : kNameCases) EXPECT_TRUE(auditText.out.find(folder + "/" + c.shown + "\n") != std::string::npos) << c.name;

    // compare's JSON names its files as exactly.
    const std::string raw = folder + "/raw\xff.img";
    const CliResult compare = Cli({"compare", "--json", raw, raw});
    const Json compared = Json::parse(compare.out);
    EXPECT_EQ(FromHex(compared["dump"]["path_bytes"]), raw);
    EXPECT_EQ(FromHex(compared["reference"]["path_bytes"]), raw);

    const CliResult failed = Cli(missing);
    std::string expected;
    for (const auto& c : kNameCases)
        expected += "quenlow-cli: " + (images / c.shown).string() + ": no such file or folder: " + kDateError + "\n";
    EXPECT_EQ(failed.err, expected);

    // A command's refusal names a file as safely: here each name is a file
    // the command will not replace, and an option no command takes.
    for (const auto& c : kNameCases) {
        SCOPED_TRACE(c.name);
        const std::string target = folder + "/" + c.file;
        const CliResult refused = Cli({"fix-crc", target, "-o", target});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(folder + "/" + c.shown), std::string::npos) << refused.err;
        EXPECT_EQ(std::ranges::count(refused.err, '\n'), 1) << refused.err;
        const CliResult unknown = Cli({"split", target, "--" + c.file});
        EXPECT_EQ(unknown.status, 2);
        EXPECT_NE(unknown.err.find("--" + c.shown), std::string::npos) << unknown.err;
    }
}

// A time past any calendar (2^62 seconds on, a year no int holds), which
// tmpfs keeps as given: the console reports the file with its date empty.
TEST_F(ConsoleFrontEnd, ATimeNoCalendarHoldsLeavesTheDateEmpty) {
    const char* const found = std::getenv("TMPDIR");
    const std::string before = found ? found : "";
    setenv("TMPDIR", "/dev/shm", 1);
    const TempFolder memory;
    if (found)
        setenv("TMPDIR", before.c_str(), 1);
    else
        unsetenv("TMPDIR");
    const auto file = memory.Write("far.img", RomImage(2, 6, {}, 0x02, false));
    const timespec far[2] = {{std::time_t{1} << 62, 0}, {std::time_t{1} << 62, 0}};
    struct stat status {};
    if (utimensat(AT_FDCWD, file.c_str(), far, 0) != 0 || stat(file.c_str(), &status) != 0 ||
        status.st_mtim.tv_sec != far[0].tv_sec)
        GTEST_SKIP() << "the file system here does not keep such a time";

    const CliResult run = Cli({"--json", file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "quenlow-cli: " + file.string() + ": its time is outside 1980-2107: " + kDateError + "\n");
    const Json result = Json::parse(run.out)[0];
    EXPECT_EQ(result["date"], "");
    EXPECT_EQ(result["tos_version"], "2.06");
    EXPECT_TRUE(result["dump"].is_object());
}

// The names of the files a text report shows, in its order, each followed by a space.
std::string NamesShown(const std::string& out) {
    std::string listed;
    for (std::size_t at = out.find("ROM Name: "); at != std::string::npos; at = out.find("ROM Name: ", at + 1))
        listed += out.substr(at + 10, out.find('\n', at) - at - 10) + " ";
    return listed;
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

    const CliResult flat = Cli({folder});
    EXPECT_EQ(NamesShown(flat.out), "A.ROM b.img c.Bin ");
    EXPECT_EQ(flat.status, 1);  // the link loop does not load
    const std::string loop = ": its links lead round in a loop: " + kDateError + "\n";
    EXPECT_EQ(flat.err, "quenlow-cli: " + folder + "/loop-a.img" + loop + "quenlow-cli: " + folder + "/loop-b.img" + loop);

    std::filesystem::remove(shelf / "loop-a.img");
    std::filesystem::remove(shelf / "loop-b.img");
    for (const char* recursive : {"--recursive", "-r"}) {
        const CliResult deep = Cli({recursive, folder});
        EXPECT_EQ(deep.status, 0) << deep.err;
        EXPECT_EQ(NamesShown(deep.out), "A.ROM b.img c.Bin d.img e.rom ");
    }

    const std::string empty = (shelf / "empty").string();
    const CliResult none = Cli({"-r", empty, folder + "/b.img"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "quenlow-cli: " + empty + ": no ROM image (*.img, *.rom, *.bin) or archive in this folder or below it\n");
    EXPECT_EQ(NamesShown(none.out), "b.img ");
}

TEST_F(ConsoleFrontEnd, AFoldersImagesComeInTheOrderOfTheirNamesCaseAside) {
    const struct {
        std::vector<const char*> files;
        const char* shown;
    } cases[] = {
        {{"B.img", "a.img"}, "a.img B.img "},                    // in byte order B comes first
        {{"b.img", "B.img"}, "B.img b.img "},                    // the same but for case: the exact name decides
        {{"C.img", "b/x.img", "a.img"}, "a.img x.img C.img "},  // a folder's images at the folder's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TempFolder shelf;
        for (const char* file : c.files) {
            fs::create_directories((shelf / file).parent_path());
            shelf.Write(file, RomImage(2, 6, {}, 0x02, false));
        }
        const CliResult run = Cli({"--recursive", shelf.path().string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(NamesShown(run.out), c.shown);
    }
}

TEST_F(ConsoleFrontEnd, AFolderBelowThatCannotBeReadIsNamedAndPassedOver) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    TempFolder shelf;
    const auto readable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(shelf.path(), readable);
    for (const char* file : {"a.img", "locked/b.img", "z.img"}) {
        fs::create_directories((shelf / file).parent_path());
        fs::permissions(shelf.Write(file, RomImage(2, 6, {}, 0x02, false)), readable);
    }
    const fs::path locked = shelf / "locked";
    fs::permissions(locked, fs::perms::none);

    const CliResult run = Cli({"--recursive", shelf.path().string()}, testing::BecomeUnprivileged);
    fs::permissions(locked, fs::perms::owner_all);

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(NamesShown(run.out), "a.img z.img ");
    EXPECT_EQ(run.err, "quenlow-cli: " + locked.string() + ": cannot read the folder: File access denied.\n");
}

// A full disk: the report is cut short, so the run stops with a message and
// an exit status that say so, whether the write that fails is the last
// flush or one in the middle of the run (the missing file after the many
// is then never reached). Each command's usage too, and the line that
// tells of a DAT file written: text that never arrived is no success.
TEST_F(ConsoleFrontEnd, AnOutputThatIsFullEndsTheRun) {
    const std::string missing = (images / "missing.img").string();
    std::vector<std::string> many(40, tos);
    many.push_back(missing);
    std::vector<std::string> manyJson = many;
    manyJson.insert(manyJson.begin(), "--json");
    const std::string full = "cannot write the output: " + std::string(std::strerror(ENOSPC)) + "\n";
    const std::string tos206 = Image("tos206.img", testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2));
    const std::string chips[] = {(images / "tos206-HI.bin").string(), (images / "tos206-LO.bin").string()};
    for (const auto& chip : chips) images.Write(fs::path(chip).filename().string(), Bytes{'o', 'l', 'd'});
    const RunCase cases[] = {
        {"text", {tos}, 1, "quenlow-cli: " + full},
        {"JSON", {"--json", tos}, 1, "quenlow-cli: " + full},
        {"CSV", {"--csv", emutos}, 1, "quenlow-cli: " + full},
        {"usage", {"--help"}, 1, "quenlow-cli: " + full},
        {"many, text", many, 1, "quenlow-cli: " + full},
        {"many, JSON", manyJson, 1, "quenlow-cli: " + full},
        {"compare's usage", {"compare", "--help"}, 2, "quenlow-cli compare: " + full},
        {"compare", {"compare", tos, emutos}, 2, "quenlow-cli compare: " + full},
        {"split's usage", {"split", "--help"}, 1, "quenlow-cli split: " + full},
        {"audit's usage", {"audit", "--help"}, 1, "quenlow-cli audit: " + full},
        {"audit", {"audit", tos}, 1, "quenlow-cli audit: " + full},
        {"dat's usage", {"dat", "--help"}, 1, "quenlow-cli dat: " + full},
        {"dat", {"dat", "-o", (output / "catalogue.dat").string()}, 4,
         "quenlow-cli dat: wrote " + (output / "catalogue.dat").string() + ", but the report could not be printed: " +
             std::strerror(ENOSPC) + "\n"},
        {"split over old chips", {"split", tos206, "--force"}, 4,
         "quenlow-cli split: wrote " + chips[0] + " and " + chips[1] + ", but the report could not be printed: " +
             std::strerror(ENOSPC) + "\n"},
    };
    const Fd fullDisk(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_GE(fullDisk.get(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult run = CliWritingTo(fullDisk.get(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    // The DAT file was written all the same, as the workbench's files are.
    EXPECT_TRUE(fs::is_regular_file(output / "catalogue.dat"));
    EXPECT_EQ(fs::file_size(chips[0]), 128 * kKiB);
}

// A reader that has gone, as when `| head` has all it wants: one line and
// status 1 for the report, whether the shell hands the signal on as it comes
// or ignored; a command that wrote its files names them, with status 4.
TEST_F(ConsoleFrontEnd, AReaderThatIsGone) {
    const std::string gone = "cannot write the output: the reader of the output has gone (broken pipe)";
    const std::string dat = (output / "catalogue.dat").string();
    const RunCase cases[] = {
        {"the report", {tos}, 1, "quenlow-cli: " + gone + "\n"},
        {"the usage", {"--help"}, 1, "quenlow-cli: " + gone + "\n"},
        {"dat", {"dat", "-o", dat, "--force"}, 4,
         "quenlow-cli dat: wrote " + dat + ", but the report could not be printed: the reader of the output has gone "
                                           "(broken pipe)\n"},
    };
    for (const bool ignored : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (ignored ? ", SIGPIPE ignored" : ", SIGPIPE as it comes"));
            int ends[2];
            ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
            close(ends[0]);
            const Fd toNoOne(ends[1]);
            const CliResult run = CliWritingTo(toNoOne.get(), c.arguments, [ignored] {
                return std::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL) != SIG_ERR;
            });
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// A system whose OpenSSL is configured to offer FIPS algorithms alone, of
// which MD5 is none, still gives a dump its MD5: it names the dump and
// protects nothing. The run hashes two megabytes first, so that the digests
// of both files come from libcrypto's code.
TEST_F(ConsoleFrontEnd, HashesWhereOpenSslIsRestrictedToFipsAlgorithms) {
    const struct {
        const char* name;
        const char* config;
    } cases[] = {
        {"FIPS algorithms by default",
         "openssl_conf = openssl_init\n"
         "[openssl_init]\n"
         "alg_section = algorithms\n"
         "[algorithms]\n"
         "default_properties = fips=yes\n"},
        {"the base provider alone",
         "openssl_conf = openssl_init\n"
         "[openssl_init]\n"
         "providers = providers\n"
         "[providers]\n"
         "base = base\n"
         "[base]\n"
         "activate = 1\n"},
    };
    const std::string large = Image("tos206.img", testing::TosImage(2048 * kKiB));
    const CliResult unrestricted = Cli({large, tos});
    ASSERT_EQ(unrestricted.status, 0) << unrestricted.err;
    const auto first = unrestricted.out.find("\nMD5: ");
    ASSERT_NE(first, std::string::npos) << unrestricted.out;
    ASSERT_NE(unrestricted.out.find("\nMD5: ", first + 1), std::string::npos) << unrestricted.out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.config;
        const std::string config = output.Write("openssl.cnf", Bytes(text.begin(), text.end())).string();
        const CliResult run = Cli({large, tos}, [&] { return setenv("OPENSSL_CONF", config.c_str(), 1) == 0; });
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, unrestricted.out);
    }
}

}  // namespace
}  // namespace quenlow
