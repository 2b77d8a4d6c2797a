// What a user finds after quenlow-cli audit --collect fails: a full disk, a
// folder they may not write to, an interrupt. Nothing half-written, nothing
// left behind, the folder as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/OutputFilesSeams.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DumpImages.h"
#include "tests/support/InterruptedWrite.h"
#include "tests/support/Nodes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Sizes matter to the full-disk tests: 256 KiB and 512 KiB each fit alone on a 640 KiB file
// system, but together they need 768 KiB.
const Bytes kTos206 = SealChips(TosImage(256 * kKiB, {.version = 0x0206}), 2);
const Bytes kTos306 = SealChips(TosImage(512 * kKiB, {.version = 0x0306}), 4);

Bytes Text(const std::string& text) { return {text.begin(), text.end()}; }

// Hashes the very bytes given, so the DAT entry matches the image a test writes. The optional
// hashes are dereferenced unchecked, so the report must carry them. The result is only the rom
// line; the caller puts it inside a game block.
std::string RomLine(const Bytes& image, const std::string& name) {
    const DumpHashes hashes = *ReportDump(BuiltInCatalogue(), image, true).hashes;
    return "\trom ( name " + name + " size " + std::to_string(image.size()) + " crc " + hashes.crc32 + " sha1 " +
           hashes.sha1 + " )\n";
}

// Members are built in declaration order, and roms and dat both use folder, so folder must stay
// first. The DAT is written while the fixture is constructed, the images in SetUp.
class CollectFailure : public ::testing::Test {
protected:
    TempFolder folder;
    fs::path roms = folder / "roms";
    fs::path dat = folder.Write("two.dat", Text("clrmamepro (\n\tname \"two\"\n)\ngame (\n\tname \"ste\"\n" +
                                                RomLine(kTos206, "tos206.img") + ")\ngame (\n\tname \"tt\"\n" +
                                                RomLine(kTos306, "tos306.img") + ")\n"));
    void SetUp() override {
        fs::create_directory(roms);
        // The file names differ from the DAT's on purpose: a.img collected as tos206.img shows
        // that the name came from the DAT.
        folder.Write(roms / "a.img", kTos206);
        folder.Write(roms / "b.img", kTos306);
    }
};

TEST_F(CollectFailure, CollectedFilesTakeTheUmasksMode) {
    // The mask belongs to the whole process, so it is put back before the first ASSERT, which
    // would return early and leave 027 to later tests.
    const mode_t old = umask(027);
    const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", folder / "out"});
    umask(old);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* name : {"tos206.img", "tos306.img"}) {
        struct stat status {};
        ASSERT_EQ(stat((folder / "out" / name).c_str(), &status), 0);
        // A new file's usual 0666 with the bits of 027 cleared gives 0640. Masking with 07777 also
        // catches a stray set-id or sticky bit.
        EXPECT_EQ(status.st_mode & 07777, 0640u) << name;
    }
    EXPECT_EQ(NamesIn(folder / "out"), (std::vector<std::string>{"tos206.img", "tos306.img"}));
}

// A file system of 640 KiB that the second image fills.
TEST_F(CollectFailure, AFullDiskCollectsNothing) {
    const fs::path target = folder / "small";
    fs::create_directory(target);
    // Mounting needs privileges the test may lack, so a refusal skips the test. The 256 KiB image
    // leaves 384 KiB, too little for the 512 KiB one, so the failure comes after one image could
    // already have been written.
    if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=640k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", target});
    // Listed before the unmount, which takes the file system's contents away with it. The unmount
    // in turn comes before the checks, as a folder still mounted on cannot be removed with the
    // temporary folder.
    const auto left = NamesIn(target);
    umount(target.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "No space left on device; nothing was collected")) << run.err;
    EXPECT_TRUE(Has(run.out, "Nothing was collected into ")) << run.out;
    EXPECT_FALSE(Has(run.out, "Collected into")) << run.out;
    // Empty means that the image which did fit is gone too, along with any temporary file.
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(CollectFailure, AFolderTheUserMayNotWriteToGetsNothing) {
    // Root passes permission checks whatever the mode bits say, so the audit has to run as another
    // user for the refusal to happen.
    if (!CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    // Mode 0755: the other user can enter and read the folder, which it needs to reach the DAT and
    // the images, but cannot create "out" in it.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(roms, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    // Privileges are given up in a child, so the parent keeps its own for the checks and the
    // clean-up.
    const pid_t child = fork();
    if (child == 0) {
        if (!BecomeUnprivileged()) _exit(3);
        const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", folder / "out"});
        // A failed EXPECT in the child would not reach the parent, so the outcome travels as the
        // exit code: 0 as expected, 1 another result, 3 the user could not be changed. _exit skips
        // destructors, so the child does not remove the folder the parent still uses.
        _exit(run.status == 1 && Has(run.err, "cannot make the folder") && Has(run.err, "Permission denied") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The number printed on failure is the raw wait status, not the exit code: on Linux an exit
    // code of 1 shows as 256 and 3 as 768.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(folder / "out"));
}

// Collecting for RetroArch: tos.img, and the TT's image in hatari/tos,
// which a disk of 640 KiB has no room for. The folders the set made go with
// it, the one that was there stays, empty.
TEST_F(CollectFailure, ForAFrontEndAFullDiskLeavesNoFolderItMade) {
    const fs::path target = folder / "small";
    fs::create_directory(target);
    if (mount("tmpfs", target.c_str(), "tmpfs", 0, "size=640k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", target, "--for", "retroarch"});
    const auto left = NamesIn(target);
    umount(target.c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Has(run.err, "No space left on device; nothing was collected")) << run.err;
    EXPECT_TRUE(Has(run.out, "Nothing was collected into ")) << run.out;
    // NamesIn lists folders as well as files, so a "hatari" left behind empty would fail this too.
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A front end's folder the user may not write to: nothing in it, and no
// folder of the front end's made.
TEST_F(CollectFailure, ForAFrontEndAFolderTheUserMayNotWriteToGetsNothing) {
    if (!CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    const fs::path system = folder / "system";
    fs::create_directory(system);
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    // Mode 0705: a user who is neither the owner nor in the group may list and enter the folder
    // but not write. Since the folder exists already, the refusal comes from making something
    // inside it, not from making the folder itself.
    fs::permissions(system, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(roms, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const pid_t child = fork();
    if (child == 0) {
        if (!BecomeUnprivileged()) _exit(3);
        const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", system, "--for", "retroarch"});
        _exit(run.status == 1 && Has(run.err, "Permission denied") && Has(run.err, "nothing was collected") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(NamesIn(system), std::vector<std::string>{});
}

// What is not a file, where an image would be collected or a DAT written,
// is left as it is with or without --force, and nothing suggests --force.
TEST_F(CollectFailure, WhatIsNotAFileIsNeverWrittenOver) {
    // The text in "is" goes into the expected messages word for word, both for the collected image
    // and for a node named on the command line.
    const struct {
        NodeKind kind;
        const char* is;
    } cases[] = {{NodeKind::Device, "a device"}, {NodeKind::Fifo, "a named pipe (FIFO)"}, {NodeKind::Socket, "a socket"},
                 {NodeKind::Folder, "a folder"}};
    for (const auto& c : cases) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.is) + (force ? " with --force" : ""));
            const fs::path target = folder / "set";
            fs::create_directory(target);
            const fs::path node = target / "tos206.img";
            if (!MakeNode(c.kind, node)) {
                // Failing to make a device is accepted, but failing to make any other kind fails
                // the test instead of passing over the case unseen.
                EXPECT_EQ(c.kind, NodeKind::Device) << "cannot make it";
                fs::remove_all(target);
                continue;  // only root makes device nodes
            }
            // Taken before the runs and compared after each one, because a list of names alone
            // would not show a node replaced by a file of the same name.
            const auto identity = IdentityOf(node);
            std::vector<fs::path> arguments{"audit", roms, "--dat", dat, "--collect", target};
            if (force) arguments.push_back("--force");
            const CliRun collect = Cli(arguments);
            // One refused image does not fail the run: the status stays 0 and the other image is
            // still collected, unlike a full disk, which gives 1 and collects nothing.
            EXPECT_EQ(collect.status, 0) << collect.err;
            EXPECT_TRUE(Has(collect.out, ": " + node.string() + " is " + c.is + ", not a file: name a file\n"))
                << collect.out;
            EXPECT_FALSE(Has(collect.out, "--force")) << collect.out;
            EXPECT_EQ(IdentityOf(node), identity);
            EXPECT_EQ(ReadFile(target / "tos306.img"), kTos306) << "the other image is collected";
            EXPECT_EQ(NamesIn(target), (std::vector<std::string>{"tos206.img", "tos306.img"}));

            // dat -o FOLDER is a wrong command line, told before any work.
            if (c.kind != NodeKind::Folder) {
                arguments = {"dat", roms, "-o", node};
                if (force) arguments.push_back("--force");
                const CliRun written = Cli(arguments);
                // An output that cannot be written gives 1, while the same node given to --collect
                // below is a wrong command line and gives 2.
                EXPECT_EQ(written.status, 1);
                EXPECT_EQ(written.err,
                          "quenlow-cli dat: " + node.string() + " is " + c.is + ", not a file: name a file\n");
                EXPECT_EQ(IdentityOf(node), identity);
                EXPECT_EQ(NamesIn(target), (std::vector<std::string>{"tos206.img", "tos306.img"}));

                // --collect NODE is named as what it is.
                const CliRun into = Cli({"audit", roms, "--dat", dat, "--collect", node});
                EXPECT_EQ(into.status, 2);
                EXPECT_TRUE(Has(into.err, "quenlow-cli audit: --collect " + node.string() + " is " + c.is +
                                              ": name a folder to collect into\n"))
                    << into.err;
                EXPECT_EQ(IdentityOf(node), identity);
            }
            // Removes the node and the collected tos306.img, so the next round can make its own
            // node under the same name and cannot pass on an old copy.
            fs::remove_all(target);
        }
    }
}

// SIGINT from outside while the collected files are being put in place or
// flushed to disk: the folder the audit made goes again, with all it held.
TEST_F(CollectFailure, AnInterruptLeavesNoFolderAndNoFile) {
    using detail::WriteStep;
    for (const auto [folderThere, step] : {std::pair{false, WriteStep::Placed}, std::pair{true, WriteStep::Placed},
                                           std::pair{false, WriteStep::Flushing}, std::pair{true, WriteStep::Flushing}}) {
        SCOPED_TRACE(std::string(folderThere ? "into a folder that was there" : "into a folder the audit makes") +
                     ", at " + std::string(NameOf(step)));
        const fs::path target = folder / (folderThere ? "there" : "made");
        // "there" serves two rounds. In the second it exists already, which create_directory
        // accepts, and the check that ended the first round has found it empty.
        if (folderThere) fs::create_directory(target);
        const testing::Interruption interrupted = testing::InterruptAt(step, 0, [&] {
            const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", target});
            // Reached only if the audit ran to its end without being interrupted: 5 says it
            // succeeded, 6 that it failed. _exit keeps this process from going on into the rest of
            // the test.
            _exit(run.status == 0 ? 5 : 6);
        });
        // Without a stop at the chosen step the folder checks below would prove nothing, so the
        // test ends here.
        ASSERT_TRUE(interrupted.stopped) << "the collection ended before it could be interrupted: "
                                         << interrupted.status;
        EXPECT_TRUE(interrupted.ByInterrupt()) << interrupted.status;
        // What must remain depends on who made the folder: one that was there stays, emptied, and
        // one the audit made disappears.
        if (folderThere)
            EXPECT_EQ(NamesIn(target), std::vector<std::string>{});
        else
            EXPECT_FALSE(fs::exists(target));
    }
}

// Collecting for RetroArch, interrupted while its files are put in place:
// the folders made inside the one that was there go again, and what they held.
TEST_F(CollectFailure, ForAFrontEndAnInterruptLeavesNoFolderItMade) {
    using detail::WriteStep;
    const fs::path target = folder / "system";
    fs::create_directory(target);
    const testing::Interruption interrupted = testing::InterruptAt(WriteStep::Placed, 1, [&] {
        const CliRun run = Cli({"audit", roms, "--dat", dat, "--collect", target, "--for", "retroarch"});
        _exit(run.status == 0 ? 5 : 6);
    });
    ASSERT_TRUE(interrupted.stopped) << "the collection ended before it could be interrupted: " << interrupted.status;
    EXPECT_TRUE(interrupted.ByInterrupt()) << interrupted.status;
    // An empty listing covers tos.img and the whole hatari/tos branch at once, while the target
    // itself must still be there to be listed.
    EXPECT_EQ(NamesIn(target), std::vector<std::string>{});
}

}  // namespace
}  // namespace quenlow
