// The console front end of the Windows build, run in this process the way its
// entry point runs it: the hashes come from CNG, the folders are listed by
// the Windows side of the file services.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <sstream>

#include "cli/ConsoleFrontEnd.h"
#include "inspect/system/Text.h"
#include "tests/support/DumpImages.h"
#include "tests/support/StringOutput.h"
#include "tests/support/TempFolder.h"
#include "win32/Handles.h"

namespace quenlow {
namespace {

using testing::TempFolder;

// The tail of a CSV row for a file holding the three bytes "abc": its CRC-32, MD5 and SHA-1, then
// the later columns. The leading comma ties it to a column boundary and the trailing newline to
// the end of the row, so ends_with can match it only as the close of the last row.
constexpr char kAbcRow[] =
    ",352441c2,900150983cd24fb0d6963f7d28e17f72,a9993e364706816aba3e25717850c26c9cd0d89d,none,,,,not-tos,bad,,\n";

// What one run leaves behind: the exit status and the text of its two streams.
struct CliRun {
    int status;
    std::string out, err;
};

// The arguments begin with the first one a user would type; no program name goes in front. Each
// call has its own streams, so output from an earlier run can't reach a later check.
CliRun Cli(const std::vector<std::u16string>& arguments) {
    testing::StringOutput out, err;
    const int status = RunConsoleFrontEnd(BuiltInCatalogue(), arguments, out, err);
    return {status, out.str(), err.str()};
}

// All three files hold the same bytes, so only the name can decide which are listed, and both
// images must end in the same row tail.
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
    // The text after the first newline is the first row below the header. rfind with position 0
    // tries only that position, so a result of 0 means "starts with".
    EXPECT_EQ(flat.out.substr(flat.out.find('\n') + 1).rfind(path + "\\abc.img,abc.img,", 0), 0u) << flat.out;
    EXPECT_TRUE(flat.out.ends_with(kAbcRow)) << flat.out;
    EXPECT_EQ(flat.out.find("notes"), std::string::npos) << flat.out;
    EXPECT_EQ(flat.out.find("ABC.ROM"), std::string::npos) << flat.out;

    const CliRun deep = Cli({u"--csv", u"-r", folder.path().u16string()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    const std::size_t below = deep.out.find(path + "\\below\\ABC.ROM,ABC.ROM,");
    // Stops here when the row is missing: npos is the largest value, so the order check below
    // would pass against it for any position of abc.img.
    ASSERT_NE(below, std::string::npos) << deep.out;
    // The folder's own files come before those of its subfolders. A missing abc.img fails here
    // too, as npos is not less than a found position.
    EXPECT_LT(deep.out.find("abc.img"), below);
    EXPECT_TRUE(deep.out.ends_with(kAbcRow)) << deep.out;
}

// A link back up that Wine shows as the folder itself (made by the build:
// sub/loop -> ..): each image is reported once, and every folder is read.
TEST(ConsoleFrontEndOnWindows, ALinkBackUpGivesEachImageOnce) {
    // The macro holds the path of the prepared folder. Its slashes are turned because the rows
    // expected below are built with backslashes.
    std::u16string folder = QUENLOW_WAY_BACK_UP;
    std::replace(folder.begin(), folder.end(), u'/', u'\\');
    const CliRun run = Cli({u"--csv", u"-r", folder});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string top = Utf8(folder);
    // Three newlines are the header, a.img and sub\b.img; an image reached again through sub\loop
    // would add a fourth.
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 3) << run.out;
    // The newline in front pins the path to the start of a row, so a longer path that merely
    // contains it doesn't count.
    EXPECT_NE(run.out.find("\n" + top + "\\a.img,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n" + top + "\\sub\\b.img,"), std::string::npos) << run.out;
}

// The shells of Windows leave * and ? to the program, and / is a separator
// as \ is: the names, the blocks and the errors come out as for a folder.
class ConsoleFrontEndPaths : public ::testing::Test {
protected:
    // Sets up a folder "roms" with three images in mixed case and a text file of the same content,
    // then makes its parent the current directory so that the tests can use relative names.
    void SetUp() override {
        std::filesystem::create_directory(folder / "roms");
        for (const char* name : {"tos104uk.img", "TOS102UK.IMG", "tos104de.img", "notes.txt"})
            folder.Write(std::string("roms/") + name, testing::RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false));
        // A folder whose name fits *.img. It is in none of the expected lists, so both a pattern
        // and a folder listing must pass over it.
        std::filesystem::create_directory(folder / "roms" / "below.img");
        GetCurrentDirectoryW(MAX_PATH, previous);
        SetCurrentDirectoryW(folder.path().c_str());
    }
    // The current directory belongs to the whole process, so it is put back for the tests that
    // follow. TearDown runs before the fixture's members are destroyed, and Windows won't remove a
    // directory that is still a process's current one.
    void TearDown() override { SetCurrentDirectoryW(previous); }

    // The "Path:" and "ROM Name:" lines of a text report, in order.
    static std::string Names(const std::string& out) {
        std::istringstream lines(out);
        std::string names;
        // getline drops the newline, so each kept line gets it back. The rest of the report is
        // ignored, which keeps hashes and details out of these tests.
        for (std::string line; std::getline(lines, line);)
            if (line.starts_with("Path: ") || line.starts_with("ROM Name: ")) names += line + "\n";
        return names;
    }

    TempFolder folder;
    wchar_t previous[MAX_PATH]{};
};

// Matching ignores case both ways: *.img finds TOS102UK.IMG and *de.IMG finds tos104de.img. The ?
// stands for one character, here the 2 or the 4. Each result keeps the folder part and the
// separator as typed, and a "Path:" line appears even when a pattern matches just one file.
TEST_F(ConsoleFrontEndPaths, PatternsExpandInTheOrderOfAFoldersFiles) {
    const std::string absolute = Utf8(folder.path().u16string());
    const struct {
        std::u16string pattern;
        std::string names;
    } cases[] = {
        {u"roms\\*.img",
         "Path: roms\\TOS102UK.IMG\nROM Name: TOS102UK.IMG\nPath: roms\\tos104de.img\nROM Name: tos104de.img\n"
         "Path: roms\\tos104uk.img\nROM Name: tos104uk.img\n"},
        {u"roms/tos10?uk.img",
         "Path: roms/TOS102UK.IMG\nROM Name: TOS102UK.IMG\nPath: roms/tos104uk.img\nROM Name: tos104uk.img\n"},
        {folder.path().u16string() + u"\\roms\\*de.IMG",
         "Path: " + absolute + "\\roms\\tos104de.img\nROM Name: tos104de.img\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli({c.pattern});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Names(run.out), c.names) << Utf8(c.pattern);
    }
}

// A pattern without a match sets the status to 1 but doesn't stop the run: the next argument is
// still reported. That file is named outright, so its report has no "Path:" line.
TEST_F(ConsoleFrontEndPaths, APatternThatMatchesNothingIsToldAsSuch) {
    const CliRun run = Cli({u"roms\\*.bin", u"roms\\tos104uk.img"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quenlow-cli: roms\\*.bin: no file matches this pattern\n");
    EXPECT_EQ(Names(run.out), "ROM Name: tos104uk.img\n");
}

TEST_F(ConsoleFrontEndPaths, ForwardSlashesSeparateFolders) {
    std::u16string forward = folder.path().u16string() + u"/roms/tos104uk.img";
    // Turns the separators inside the temporary folder's own path as well, so the absolute case
    // holds no backslash at all.
    std::replace(forward.begin(), forward.end(), u'\\', u'/');
    for (const std::u16string& path : {forward, std::u16string(u"roms/tos104uk.img")}) {
        for (const auto format : {u"--json", u"--csv"}) {
            const CliRun run = Cli({format, path});
            EXPECT_EQ(run.status, 0) << run.err;
            // format is a plain pointer, so it is made a string to compare the text and not two
            // addresses. The CSV row must repeat the path with its forward slashes, while the name
            // is only the part after the last one.
            const std::string name = std::u16string(format) == u"--json" ? "\"name\": \"tos104uk.img\""
                                                                        : "\n" + Utf8(path) + ",tos104uk.img,";
            EXPECT_NE(run.out.find(name), std::string::npos) << run.out;
        }
        EXPECT_EQ(Names(Cli({path}).out), "ROM Name: tos104uk.img\n");
    }
}

// A folder's files are printed with the separator the folder was typed
// with, the system's where it has none: one path, one kind.
TEST_F(ConsoleFrontEndPaths, AFoldersFilesAreNamedWithTheSeparatorItWasTypedWith) {
    // The first element spells out the pair type, which the loop needs to deduce the list; the
    // other two are converted to it.
    for (const auto& [typed, joined] : {std::pair<std::u16string, std::string>{u"./roms", "./roms/"},
                                        {u".\\roms", ".\\roms\\"},
                                        {u"roms", "roms\\"}}) {
        std::string names;
        for (const char* name : {"TOS102UK.IMG", "tos104de.img", "tos104uk.img"})
            names += "Path: " + joined + name + "\nROM Name: " + name + "\n";
        const CliRun run = Cli({typed});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Names(run.out), names) << Utf8(typed);
    }
}

TEST_F(ConsoleFrontEndPaths, AFileThatCannotLoadGetsItsCauseInPlainWords) {
    const std::u16string held = (folder / "roms" / "tos104de.img").u16string();
    // A share mode of 0 makes every later open of the file fail until this handle is closed. The
    // cast is sound because wchar_t is 16 bits wide on Windows.
    const HANDLE other = CreateFileW(reinterpret_cast<const wchar_t*>(held.c_str()), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    const CliRun run = Cli({u"roms\\missing.img", u"no\\such\\folder\\tos.img", held});
    // Closed before the checks, so that no outcome below leaves the file held.
    CloseHandle(other);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, run.err.rfind("quenlow-cli: " + Utf8(held))),
              "quenlow-cli: roms\\missing.img: no such file or folder: Invalid argument to date encode.\n"
              "quenlow-cli: no\\such\\folder\\tos.img: no such file or folder: Invalid argument to date encode.\n");
    // Only the plain cause is pinned; the text after the colon is left open.
    EXPECT_NE(run.err.find("quenlow-cli: " + Utf8(held) + ": in use by another program: "), std::string::npos)
        << run.err;
}

// An emulator or an indexer holding an image, reading it or even open for
// writing, fails no command that reads it: the report, the audit, the DAT,
// compare and the workbench's inputs all read it as it is.
TEST(ConsoleFrontEndOnWindows, AnImageAnotherProgramHoldsIsReadByEveryCommand) {
    using testing::kKiB;
    const testing::Bytes tos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);
    TempFolder folder;
    const std::u16string image = folder.Write("tos206.img", tos206).u16string();
    const std::u16string swapped = folder.Write("swapped.img", testing::ByteSwapped(tos206)).u16string();
    const std::u16string copy = folder.Write("copy.img", tos206).u16string();
    const std::u16string chips = (folder / "chips").u16string();
    std::filesystem::create_directory(folder / "chips");
    const std::u16string out = (folder / "out").u16string();
    // Both holders share reading and writing. The second also has write access, and Windows then
    // refuses any later open that doesn't itself share writing, so this case fails a command that
    // opens its input with read sharing alone.
    const struct {
        const char* holder;
        DWORD access, share;
    } holders[] = {
        {"a reader", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"an emulator holding it open for writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
    };
    // Each entry pairs the file to hold with a command that reads it. compare is listed twice so
    // that the held image stands on either side. The whole list runs once per holder, so the
    // commands that write outputs pass --force to replace those of the first round.
    const struct {
        std::u16string held;
        std::vector<std::u16string> arguments;
    } commands[] = {
        {image, {image}},
        {image, {u"--json", folder.path().u16string()}},
        {image, {u"audit", image}},
        {image, {u"dat", image, u"-o", out + u".dat", u"--force"}},
        {image, {u"compare", image, copy}},
        {image, {u"compare", copy, image}},
        {image, {u"split", image, u"-o", chips, u"--force"}},
        {swapped, {u"repair", swapped, u"-o", out + u".img", u"--force"}},
    };
    for (const auto& holder : holders) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(holder.holder) + ": " + Utf8(command.arguments[0]));
            // Declared outside the block so that the result outlives the handle, which is closed
            // before the checks.
            CliRun run;
            {
                const win32::UniqueHandle held(CreateFileW(reinterpret_cast<const wchar_t*>(command.held.c_str()),
                                                           holder.access, holder.share, nullptr, OPEN_EXISTING, 0,
                                                           nullptr));
                // Without this, a failed open would leave the file free and the command would pass
                // without being tested.
                ASSERT_TRUE(held);
                run = Cli(command.arguments);
            }
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err.find("in use"), std::string::npos) << run.err;
            // The first letter is left out so that "Sharing" and "sharing" are both caught.
            EXPECT_EQ(run.err.find("haring violation"), std::string::npos) << run.err;
        }
    }
}

// A file another program holds open with no sharing at all cannot be read;
// every command says so in the same words, the plain cause first, naming
// the file once and ending as a sentence does.
TEST(ConsoleFrontEndOnWindows, AFileHeldWithNoSharingIsToldAlikeByEveryCommand) {
    using testing::kKiB;
    const testing::Bytes tos206 = testing::SealChips(testing::TosImage(256 * kKiB, {.version = 0x0206}), 2);
    TempFolder folder;
    const std::u16string held = folder.Write("tos206.img", tos206).u16string();
    const std::u16string other = folder.Write("other.img", tos206).u16string();
    const std::u16string out = (folder / "out").u16string();
    // The held file takes each place a command reads from: either side of compare, the first part
    // of join, the DAT of audit. An unreadable input gives status 2 from compare and for audit's
    // DAT, and 1 elsewhere.
    const struct {
        std::string told;  // what the line starts with: the command and the file
        std::vector<std::u16string> arguments;
        int status;
    } commands[] = {
        {"quenlow-cli: " + Utf8(held), {held}, 1},
        {"quenlow-cli split: " + Utf8(held), {u"split", held, u"-o", out}, 1},
        {"quenlow-cli repair: " + Utf8(held), {u"repair", held, u"-o", out + u".img"}, 1},
        {"quenlow-cli fix-crc: " + Utf8(held), {u"fix-crc", held, u"-o", out + u".img"}, 1},
        {"quenlow-cli compare: " + Utf8(held), {u"compare", held, other}, 2},
        {"quenlow-cli compare: " + Utf8(held), {u"compare", other, held}, 2},
        {"quenlow-cli join: " + Utf8(held), {u"join", held, other, u"-o", out + u".img"}, 1},
        {"quenlow-cli audit: " + Utf8(held), {u"audit", held}, 1},
        {"quenlow-cli dat: " + Utf8(held), {u"dat", held, u"-o", out + u".dat"}, 1},
        // A DAT file is named by its path, as every command's file is.
        {"quenlow-cli audit: " + Utf8(held), {u"audit", other, u"--dat", held}, 2},
    };
    // Held across the whole loop with share mode 0. Being declared after the folder, the handle is
    // destroyed first, so the file is released before the folder goes.
    const win32::UniqueHandle holder(CreateFileW(reinterpret_cast<const wchar_t*>(held.c_str()),
                                                 GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
    for (const auto& command : commands) {
        // The last argument is in the trace because the first alone can't tell apart the two
        // compare runs or the two audit runs.
        SCOPED_TRACE(Utf8(command.arguments.front()) + " " + Utf8(command.arguments.back()));
        const CliRun run = Cli(command.arguments);
        EXPECT_EQ(run.status, command.status) << run.err;
        // Only the first line of the errors is judged.
        const std::string line = run.err.substr(0, run.err.find('\n'));
        EXPECT_EQ(line.rfind(command.told + ": in use by another program: ", 0), 0u) << run.err;
        // The first and last places the name occurs are the same only if it occurs once; the check
        // above has already made sure that it is there.
        EXPECT_EQ(line.find("tos206.img"), line.rfind("tos206.img")) << "the file named twice: " << line;
        EXPECT_TRUE(line.ends_with(".")) << line;
    }
}

}  // namespace
}  // namespace quenlow
