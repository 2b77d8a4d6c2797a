#include "inspect/system/OutputFiles.h"

#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>

#include "inspect/system/OutputFilesSeams.h"
#include "tests/support/InterruptedWrite.h"
#include "tests/support/Nodes.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

// Returns the message of a WriteError; any other exception goes on to the test. The text for
// success contains none of the phrases the tests look for, so a write that should have failed does
// not pass unnoticed.
std::string WriteErrorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const WriteError& error) {
        return error.what();
    }
    return "no error";
}

// What the user finds in a folder: each entry's bytes and mode, or that it
// is a folder.
struct Found {
    Bytes bytes;
    mode_t mode = 0;
    bool folder = false;
    // Lets whole listings be compared with one ==, so an extra, missing or changed entry fails the
    // test.
    bool operator==(const Found&) const = default;
};
using Listing = std::map<std::string, Found>;

// Lets the test framework print a listing that differs. Only the first byte is shown, which is
// enough for files filled with a single value. The stream is set back to decimal after each number
// in another base.
std::ostream& operator<<(std::ostream& out, const Found& found) {
    if (found.folder) return out << "a folder";
    out << found.bytes.size() << " bytes";
    if (!found.bytes.empty()) out << " of 0x" << std::hex << int{found.bytes[0]} << std::dec;
    return out << ", mode 0" << std::oct << found.mode << std::dec;
}

Listing ListingOf(const fs::path& folder) {
    Listing listing;
    for (const auto& name : testing::NamesIn(folder)) {
        struct stat status {};
        // lstat looks at the entry itself, so a link is not mistaken for its target.
        lstat((folder / name).c_str(), &status);
        Found& found = listing[name];
        // Keeps the permission bits and the set-user-ID, set-group-ID and sticky bits, and drops
        // the file type.
        found.mode = status.st_mode & 07777;
        found.folder = S_ISDIR(status.st_mode);
        // A folder's contents are not part of the listing; a test that cares must look inside
        // separately.
        if (!found.folder) found.bytes = testing::ReadFile(folder / name);
    }
    return listing;
}

// A file of `bytes` made with `mode`, whatever the umask.
fs::path WriteWithMode(const TempFolder& folder, const std::string& name, const Bytes& bytes, mode_t mode) {
    const auto file = folder.Write(name, bytes);
    // The umask cuts the mode given when a file is made but not the one given to chmod, so the
    // mode is set in a second step.
    chmod(file.c_str(), mode);
    return file;
}

// The umask for the length of a test.
class UmaskSet {
public:
    // umask sets the new mask and returns the old one in the same call.
    explicit UmaskSet(mode_t mask) : previous_(umask(mask)) {}
    ~UmaskSet() { umask(previous_); }
    UmaskSet(const UmaskSet&) = delete;
    UmaskSet& operator=(const UmaskSet&) = delete;

private:
    mode_t previous_;
};

// The write's seams for the length of a test.
class SeamsSet {
public:
    explicit SeamsSet(const detail::WriteSeams& seams) { detail::SetWriteSeams(seams); }
    // Empty seams take the hooks away again, also when an ASSERT or an exception ends the test
    // early, so that they do not act on the writes of later tests.
    ~SeamsSet() { detail::SetWriteSeams({}); }
    SeamsSet(const SeamsSet&) = delete;
    SeamsSet& operator=(const SeamsSet&) = delete;
};

TEST(OutputFiles, WritesEveryFileAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const Bytes hi(1000, 0x11), lo(1000, 0x22);
    WriteAllOrNothing({{(folder / "tos-HI.bin").u16string(), hi}, {(folder / "tos-LO.bin").u16string(), lo}}, false);
    EXPECT_EQ(testing::NamesIn(folder.path()), (std::vector<std::string>{"tos-HI.bin", "tos-LO.bin"}));
    EXPECT_EQ(testing::ReadFile(folder / "tos-HI.bin"), hi);
    EXPECT_EQ(testing::ReadFile(folder / "tos-LO.bin"), lo);
}

TEST(OutputFiles, AnExistingFileIsReplacedOnlyWhenAskedAndThenWhole) {
    TempFolder folder;
    const auto old = folder.Write("tos.img", Bytes(5000, 0x33));
    const auto fresh = folder / "fresh.img";
    const Bytes bytes(100, 0x44);
    const std::string refused = WriteErrorOf([&] {
        WriteAllOrNothing({{fresh.u16string(), bytes}, {old.u16string(), bytes}}, false);
    });
    EXPECT_NE(refused.find("tos.img exists: it is replaced only when asked to"), std::string::npos) << refused;
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos.img"}) << "nothing of the set is written";
    EXPECT_EQ(testing::ReadFile(old), Bytes(5000, 0x33));

    WriteAllOrNothing({{old.u16string(), bytes}}, true);
    EXPECT_EQ(testing::ReadFile(old), bytes);
}

TEST(OutputFiles, AFolderTheUserMayNotWriteToGetsNothing) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    TempFolder folder;
    // Others may list and enter the folder but not make files in it.
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const pid_t unprivileged = fork();
    if (unprivileged == 0) {
        // Its own exit code, apart from the 1 for a wrong error text.
        if (!testing::BecomeUnprivileged()) _exit(3);
        const std::string error = WriteErrorOf([&] {
            WriteAllOrNothing({{(folder / "a.bin").u16string(), Bytes(10)}}, false);
        });
        // _exit ends the child without running the destructor of its copy of TempFolder, whose
        // folder the parent still has to look at.
        _exit(error.find("cannot create a temporary file for") != std::string::npos &&
                      error.find("Permission denied") != std::string::npos
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(unprivileged, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{});
}

// A file system of 64 KiB that the second of three files fills.
TEST(OutputFiles, AFullDiskLeavesNoFileOfTheSet) {
    TempFolder folder;
    // Mounting needs rights that an ordinary user or a container may lack; the test is then
    // skipped.
    if (mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    // 40 KiB fits into the 64 KiB once but not twice, so lane0.bin can be written in full and
    // lane1.bin runs out of space.
    const Bytes chip(40 * 1024, 0x55);
    const std::string error = WriteErrorOf([&] {
        WriteAllOrNothing({{(folder / "lane0.bin").u16string(), chip},
                           {(folder / "lane1.bin").u16string(), chip},
                           {(folder / "lane2.bin").u16string(), chip}},
                          false);
    });
    // The listing must come before umount, which takes the files of the tmpfs with it and would
    // make the folder look empty in any case.
    const auto left = testing::NamesIn(folder.path());
    umount(folder.path().c_str());
    EXPECT_NE(error.find("lane1.bin: No space left on device"), std::string::npos) << error;
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(OutputFiles, AnInterruptDuringTheWriteLeavesNothing) {
    TempFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        // 256 MiB keep the child writing long enough for the parent to notice the temporary file
        // and interrupt it.
        const Bytes large(256 * 1024 * 1024, 0x66);
        WriteAllOrNothing(
            {{(folder / "small.bin").u16string(), Bytes(10)}, {(folder / "large.bin").u16string(), large}}, false);
        // Reached only when the write ends before the signal comes; the parent then sees a normal
        // exit and not a death by SIGINT.
        _exit(0);
    }
    // Interrupted once the large file's temporary file is there.
    bool seen = false;
    // Looks without pause, because the temporary file exists only while the write runs. Its name
    // is a dot, the name of the target, and a dot before the rest. The count bounds the wait if no
    // such file appears.
    for (int tries = 0; tries < 1'000'000 && !seen; ++tries)
        for (const auto& name : testing::NamesIn(folder.path())) seen = seen || name.starts_with(".large.bin.");
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the write ended before it could be interrupted";
    // After its clean-up the process must still die by the signal itself and not by an exit code,
    // so that its parent can tell it was interrupted.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{});
}

TEST(OutputFiles, NewFilesTakeTheUmaskAndReplacedFilesKeepTheirMode) {
    // A new file gets 0666 without the bits of the umask: 022 gives 0644, 077 gives 0600 and 002
    // gives 0664. A replaced file passes its mode on regardless of the umask, so 0644 stays 0644
    // even under 077, except that 04755 becomes 0755.
    const struct {
        mode_t umask;
        std::optional<mode_t> old;  // the mode of the file replaced, if any
        mode_t expected;
    } cases[] = {
        {022, std::nullopt, 0644}, {077, std::nullopt, 0600}, {002, std::nullopt, 0664},
        {022, 0644, 0644},         {077, 0644, 0644},         {022, 0600, 0600},
        {022, 0755, 0755},         {022, 04755, 0755},  // no set-user-ID bit for new contents
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask << ", old mode 0" << c.old.value_or(0));
        TempFolder folder;
        if (c.old) WriteWithMode(folder, "tos.img", Bytes(10, 0x01), *c.old);
        {
            // Lasts for the write alone, so the listing below runs under the old umask again.
            const UmaskSet umask(c.umask);
            WriteAllOrNothing({{(folder / "tos.img").u16string(), Bytes(20, 0x02)}}, true);
        }
        EXPECT_EQ(ListingOf(folder.path()), (Listing{{"tos.img", {Bytes(20, 0x02), c.expected}}}));
    }
}

TEST(OutputFiles, AnotherUsersFileIsReplacedByANewFileOfOurOwn) {
    const passwd* nobody = getpwnam("nobody");
    if (geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "only root can give a file to the user nobody";
    TempFolder folder;
    const auto old = WriteWithMode(folder, "tos.img", Bytes(10, 0x01), 0640);
    // The file now belongs to another user, though the test, running as root, may still replace
    // it.
    ASSERT_EQ(chown(old.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    {
        const UmaskSet umask(022);
        WriteAllOrNothing({{old.u16string(), Bytes(20, 0x02)}}, true);
    }
    // The old mode 0640 is not carried over here: the new file gets 0666 without 022, which is
    // 0644, like a file that was not there before.
    EXPECT_EQ(ListingOf(folder.path()), (Listing{{"tos.img", {Bytes(20, 0x02), 0644}}}));
    struct stat status {};
    ASSERT_EQ(stat(old.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
}

// The old HI file replaced first, then LO's turn comes, and another program
// has made a folder of LO meanwhile: it was moved aside, is put back, and so
// is HI's old file.
TEST(OutputFiles, AReplacingSetThatFailsHalfWayLeavesTheFolderAsItWas) {
    TempFolder folder;
    const UmaskSet umask(022);
    WriteWithMode(folder, "tos206-HI.bin", Bytes(100, 0x11), 0640);
    static fs::path lo;
    lo = folder.Write("tos206-LO.bin", Bytes(7, 0x77));
    const SeamsSet seams({[](detail::WriteStep step, std::size_t index) {
        if (step != detail::WriteStep::Placed || index != 1) return;
        fs::remove(lo);
        fs::create_directory(lo);
        std::ofstream(lo / "inside.txt") << "xyz";
    }});
    const std::string error = WriteErrorOf([&] {
        WriteAllOrNothing({{(folder / "tos206-EVEN.bin").u16string(), Bytes(50, 0x44)},
                           {(folder / "tos206-HI.bin").u16string(), Bytes(50, 0x55)},
                           {lo.u16string(), Bytes(50, 0x66)}},
                          true);
    });
    EXPECT_EQ(error, lo.string() + " is a folder, not a file: name a file");
    EXPECT_EQ(ListingOf(folder.path()),
              (Listing{{"tos206-HI.bin", {Bytes(100, 0x11), 0640}}, {"tos206-LO.bin", {{}, 0755, true}}}));
    EXPECT_EQ(testing::NamesIn(lo), std::vector<std::string>{"inside.txt"});
}

using testing::NodeKind;

// The words a refusal gives for each kind of node.
const char* Is(NodeKind kind) {
    constexpr const char* kWords[] = {"a device", "a named pipe (FIFO)", "a socket", "a folder"};
    return kWords[static_cast<int>(kind)];
}

// What is not a file stays as it is, and so does a link to it, with or
// without `replace`: the set is refused before anything of it is written,
// saying what the target is and nothing of replacing it.
TEST(OutputFiles, WhatIsNotAFileIsNeverReplaced) {
    const struct {
        NodeKind kind;
        bool throughLink;
    } cases[] = {
        {NodeKind::Device, false}, {NodeKind::Fifo, false}, {NodeKind::Socket, false},
        {NodeKind::Folder, false}, {NodeKind::Device, true}, {NodeKind::Fifo, true},
    };
    for (const auto& c : cases) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << Is(c.kind) << (c.throughLink ? " through a link" : "")
                                              << (replace ? ", replacing" : ""));
            TempFolder folder;
            const fs::path node = folder / "node";
            if (!testing::MakeNode(c.kind, node)) {
                EXPECT_EQ(c.kind, NodeKind::Device) << "cannot make it: " << std::strerror(errno);
                continue;  // only root makes device nodes
            }
            const fs::path target = c.throughLink ? folder / "link.img" : node;
            if (c.throughLink) fs::create_symlink("node", target);
            const auto nodeBefore = testing::IdentityOf(node), targetBefore = testing::IdentityOf(target);
            const auto namesBefore = testing::NamesIn(folder.path());
            const std::string error = WriteErrorOf([&] {
                WriteAllOrNothing({{(folder / "new.bin").u16string(), Bytes(10, 0x01)}, {target.u16string(), Bytes(10, 0x02)}},
                                  replace);
            });
            EXPECT_EQ(error, target.string() + " is " + Is(c.kind) + ", not a file: name a file");
            EXPECT_EQ(testing::IdentityOf(node), nodeBefore);
            EXPECT_EQ(testing::IdentityOf(target), targetBefore);
            EXPECT_EQ(testing::NamesIn(folder.path()), namesBefore);
        }
    }
    // The system's own, asked only to be written without replacing.
    EXPECT_EQ(WriteErrorOf([] { WriteAllOrNothing({{u"/dev/null", Bytes(10)}}, false); }),
              "/dev/null is a device, not a file: name a file");
}

// Another program swaps a node that is not a file in at the target between
// the check and the renames (for the file it removed, or where there was
// nothing): the node stays, the very one it made, and none of ours is left.
TEST(OutputFiles, ANodeSwappedInAfterTheCheckIsLeftAsItIs) {
    static NodeKind kind;
    static fs::path target;
    static std::optional<testing::NodeIdentity> made;
    for (const NodeKind each : {NodeKind::Device, NodeKind::Fifo, NodeKind::Socket, NodeKind::Folder}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(::testing::Message() << Is(each) << (replace ? ", replacing a file" : ", new"));
            TempFolder folder;
            kind = each;
            target = folder / "tos.img";
            made.reset();
            if (replace) folder.Write("tos.img", Bytes(10, 0x01));
            const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
                if (step != detail::WriteStep::Written) return;
                fs::remove(target);
                if (testing::MakeNode(kind, target)) made = testing::IdentityOf(target);
            }});
            const std::string error =
                WriteErrorOf([&] { WriteAllOrNothing({{target.u16string(), Bytes(20, 0x02)}}, replace); });
            if (!made) {
                EXPECT_EQ(each, NodeKind::Device) << "cannot make it";
                continue;  // only root makes device nodes
            }
            EXPECT_EQ(error, target.string() + " is " + Is(each) + ", not a file: name a file");
            EXPECT_EQ(testing::IdentityOf(target), made);
            EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos.img"});
        }
    }
}

// A link is a name for a file: replacing it gives the name a file of its
// own and leaves the file it led to as it was, wherever that is; so for a
// link that leads nowhere.
TEST(OutputFiles, ALinkIsReplacedAndWhatItLeadsToIsKept) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file");
        TempFolder folder;
        if (!dangling) folder.Write("theirs.img", Bytes(10, 0x01));
        const fs::path link = folder / "link.img";
        fs::create_symlink("theirs.img", link);
        EXPECT_EQ(WriteErrorOf([&] { WriteAllOrNothing({{link.u16string(), Bytes(20, 0x02)}}, false); }),
                  link.string() + " exists: it is replaced only when asked to");
        EXPECT_TRUE(fs::is_symlink(link));

        WriteAllOrNothing({{link.u16string(), Bytes(20, 0x02)}}, true);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
        EXPECT_EQ(testing::ReadFile(link), Bytes(20, 0x02));
        if (dangling)
            EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"link.img"});
        else
            EXPECT_EQ(testing::ReadFile(folder / "theirs.img"), Bytes(10, 0x01));
    }
}

// A file its user may not write to is one they keep, and so is another
// user's file even where the folder and the file let anyone write; for root
// every file is writable. Run as the user nobody, in a folder of theirs.
TEST(OutputFiles, AFileTheUserMayNotWriteToIsNeverReplaced) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    const passwd* nobody = getpwnam("nobody");
    const bool root = geteuid() == 0;
    const struct {
        const char* label;
        mode_t mode;
        bool rootOwns;  // the file is root's, in the folder of nobody
        const char* why;
    } cases[] = {
        {"the user's own read-only file", 0444, false, " is read-only: make it writable or name another file"},
        {"another user's file", 0644, true, " belongs to another user: name another file"},
        {"another user's file that anyone may write to", 0666, true, " belongs to another user: name another file"},
    };
    for (const auto& c : cases) {
        if (c.rootOwns && !root) continue;  // only root gives nobody a folder with another's file
        SCOPED_TRACE(c.label);
        TempFolder folder;
        const fs::path kept = WriteWithMode(folder, "tos.img", Bytes(10, 0x01), c.mode);
        if (root) {
            ASSERT_EQ(chown(folder.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            if (!c.rootOwns) {
                ASSERT_EQ(chown(kept.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            }
        }
        const pid_t unprivileged = fork();
        if (unprivileged == 0) {
            if (!testing::BecomeUnprivileged()) _exit(3);
            const std::string expected = kept.string() + c.why;
            for (const bool replace : {false, true})
                if (WriteErrorOf([&] { WriteAllOrNothing({{kept.u16string(), Bytes(20, 0x02)}}, replace); }) != expected)
                    _exit(1);
            _exit(0);
        }
        int status = 0;
        waitpid(unprivileged, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(ListingOf(folder.path()), (Listing{{"tos.img", {Bytes(10, 0x01), c.mode}}}));
    }
}

// Another program makes the second file of the set between the check and
// the renames: its file stays as it made it, and none of ours is left.
TEST(OutputFiles, AFileMadeAfterTheCheckIsNotReplaced) {
    TempFolder folder;
    static fs::path made;
    made = folder / "tos-LO.bin";
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
        if (step == detail::WriteStep::Written) std::ofstream(made, std::ios::binary) << "theirs";
    }});
    const std::string error = WriteErrorOf([&] {
        WriteAllOrNothing({{(folder / "tos-HI.bin").u16string(), Bytes(10, 0x11)}, {made.u16string(), Bytes(10, 0x22)}},
                          false);
    });
    EXPECT_NE(error.find("tos-LO.bin exists: it is replaced only when asked to"), std::string::npos) << error;
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos-LO.bin"});
    EXPECT_EQ(testing::ReadFile(made), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
}

// An earlier run that ended without its clean-up (a power cut, a kill -9)
// left files with the very names this run draws first.
TEST(OutputFiles, StaleFilesNamedLikeOursDoNotBlockTheWrite) {
    TempFolder folder;
    // Static because the hooks capture nothing. They are reset by hand, since they outlive a run
    // of the test.
    static unsigned drawn;
    static std::vector<std::string> ours;
    static fs::path where;
    where = folder.path();
    ours.clear();
    // Two hooks: the first notes the dot files present once the set is written and again once it
    // is committed, and the second replaces the source of the numbers in their names with a
    // counter. Starting the counter at 0 again makes the next run draw the same names.
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
                              if (step != detail::WriteStep::Written && step != detail::WriteStep::Committed) return;
                              for (const auto& name : testing::NamesIn(where))
                                  if (name.starts_with(".")) ours.push_back(name);
                          },
                          [] { return std::uint64_t{drawn++}; }});
    const auto a = folder / "a.bin", b = folder / "b.bin";
    folder.Write("a.bin", Bytes(10, 0x01));
    folder.Write("b.bin", Bytes(10, 0x02));
    drawn = 0;
    WriteAllOrNothing({{a.u16string(), Bytes(10, 0x03)}, {b.u16string(), Bytes(10, 0x04)}}, true);
    ASSERT_EQ(ours.size(), 4u) << "two temporary files, then two replaced files kept aside";
    // Puts a one-byte file under each name the first run used, in the way of the second run.
    for (const auto& name : ours) folder.Write(name, Bytes(1, 0xEE));
    // Taken now because the hook is still in place and adds to `ours` during the second write.
    const std::size_t stale = ours.size();

    drawn = 0;
    WriteAllOrNothing({{a.u16string(), Bytes(10, 0x05)}, {b.u16string(), Bytes(10, 0x06)}}, true);
    // More numbers drawn than there are stale files means that taken names were passed over and
    // new ones tried.
    EXPECT_GT(drawn, stale) << "the stale names were drawn first";
    EXPECT_EQ(testing::ReadFile(a), Bytes(10, 0x05));
    EXPECT_EQ(testing::ReadFile(b), Bytes(10, 0x06));
    // The two targets and the stale files remain, with nothing of the second run's own beside
    // them.
    EXPECT_EQ(testing::NamesIn(folder.path()).size(), 2 + stale);
    for (std::size_t i = 0; i < stale; ++i) EXPECT_EQ(testing::ReadFile(folder / ours[i]), Bytes(1, 0xEE)) << ours[i];
}

// A child process writes a set and stops at one step; SIGINT comes from
// outside, as from the terminal. Until the whole set is in place the folder
// goes back to what it was, while it is flushed to disk too; after that,
// the replaced files go.
TEST(OutputFiles, AnInterruptAtAnyStepLeavesTheFolderAsBeforeOrAsAfter) {
    using detail::WriteStep;
    const struct {
        WriteStep step;
        std::size_t index;
        bool replace, setInPlace;
    } cases[] = {
        {WriteStep::Writing, 1, false, false},   {WriteStep::Written, 0, false, false},
        {WriteStep::Placed, 0, false, false},    {WriteStep::Writing, 0, true, false},
        {WriteStep::MovedAside, 0, true, false}, {WriteStep::Placed, 0, true, false},
        {WriteStep::Placed, 1, true, false},     {WriteStep::Flushing, 0, false, false},
        {WriteStep::Flushing, 0, true, false},   {WriteStep::Committed, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << NameOf(c.step) << " of file " << c.index << (c.replace ? ", replacing" : ""));
        TempFolder folder;
        const UmaskSet umask(022);
        WriteWithMode(folder, "a.bin", Bytes(10, 0x01), 0640);
        const Listing before = ListingOf(folder.path());
        // The set replaces a.bin, or leaves it be.
        const auto first = folder / (c.replace ? "a.bin" : "c.bin"), second = folder / "b.bin";
        const testing::Interruption interrupted = testing::InterruptAt(c.step, c.index, [&] {
            WriteAllOrNothing({{first.u16string(), Bytes(20, 0x02)}, {second.u16string(), Bytes(30, 0x03)}},
                              c.replace);
        });
        ASSERT_TRUE(interrupted.stopped) << "the child ended before the step: " << interrupted.status;
        EXPECT_TRUE(interrupted.ByInterrupt()) << interrupted.status;
        const Listing after =
            c.setInPlace ? Listing{{"a.bin", {Bytes(20, 0x02), 0640}}, {"b.bin", {Bytes(30, 0x03), 0644}}} : before;
        EXPECT_EQ(ListingOf(folder.path()), after);
    }
}

// The folder a set is written into is made when missing, and goes again
// with the set when the set fails; one that was there stays.
TEST(OutputFiles, AFolderMadeForASetThatFailsGoesWithIt) {
    TempFolder folder;
    const auto made = folder / "made";
    // The last argument names the folder to make; the path of the file still has to be given in
    // full.
    WriteAllOrNothing({{(made / "a.bin").u16string(), Bytes(10, 1)}}, false, made.u16string());
    EXPECT_EQ(testing::NamesIn(made), std::vector<std::string>{"a.bin"});

    // Fails right after a file has got its final name, so the undo has both a placed file and the
    // folder to deal with.
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
        if (step == detail::WriteStep::Placed) throw WriteError("failed on purpose");
    }});
    const auto failed = folder / "failed";
    EXPECT_EQ(WriteErrorOf([&] { WriteAllOrNothing({{(failed / "a.bin").u16string(), Bytes(10, 1)}}, false, failed.u16string()); }),
              "failed on purpose");
    EXPECT_FALSE(fs::exists(failed));
    // The same failure in a folder that was there before: b.bin goes, while the folder and the
    // a.bin from the first write stay.
    EXPECT_EQ(WriteErrorOf([&] { WriteAllOrNothing({{(made / "b.bin").u16string(), Bytes(10, 1)}}, false, made.u16string()); }),
              "failed on purpose");
    EXPECT_EQ(testing::NamesIn(made), std::vector<std::string>{"a.bin"});
    // A file where the folder should be.
    const auto file = folder / "file";
    std::ofstream(file).put('x');
    EXPECT_NE(WriteErrorOf([&] { WriteAllOrNothing({{(file / "a.bin").u16string(), Bytes(10, 1)}}, false, file.u16string()); })
                  .find("cannot make the folder"),
              std::string::npos);
}

// Folders inside the set's folder are made after it, each inside the one
// before; a failing set takes back every folder it made, innermost first,
// and none that was there.
TEST(OutputFiles, SubfoldersMadeForASetThatFailsGoWithIt) {
    TempFolder folder;
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
        if (step == detail::WriteStep::Placed) throw WriteError("failed on purpose");
    }});
    for (const bool there : {false, true}) {
        SCOPED_TRACE(there ? "the set's folder and its first subfolder there" : "no folder there");
        const auto top = folder / (there ? "there" : "made");
        if (there) fs::create_directories(top / "hatari");
        const std::vector<std::u16string> subfolders{(top / "hatari").u16string(), (top / "hatari" / "tos").u16string()};
        EXPECT_EQ(WriteErrorOf([&] {
                      WriteAllOrNothing({{(top / "tos.img").u16string(), Bytes(10, 1)},
                                         {(top / "hatari" / "tos" / "a.img").u16string(), Bytes(10, 2)}},
                                        false, top.u16string(), subfolders);
                  }),
                  "failed on purpose");
        if (there)
            EXPECT_EQ(testing::NamesIn(top), std::vector<std::string>{"hatari"});
        else
            EXPECT_FALSE(fs::exists(top));
        if (there) EXPECT_EQ(testing::NamesIn(top / "hatari"), std::vector<std::string>{});
    }
}

TEST(OutputFiles, SubfoldersAreMadeInsideTheSetsFolder) {
    TempFolder folder;
    const auto top = folder / "system";
    WriteAllOrNothing({{(top / "tos.img").u16string(), Bytes(10, 1)}, {(top / "hatari" / "tos" / "a.img").u16string(), Bytes(10, 2)}},
                      false, top.u16string(), {(top / "hatari").u16string(), (top / "hatari" / "tos").u16string()});
    EXPECT_EQ(testing::NamesIn(top), (std::vector<std::string>{"hatari", "tos.img"}));
    EXPECT_EQ(testing::ReadFile(top / "hatari" / "tos" / "a.img"), Bytes(10, 2));
}

TEST(OutputFiles, SameFileThroughLinksAndOtherSpellings) {
    TempFolder folder;
    const auto image = folder.Write("tos.img", Bytes(10));
    const auto other = folder.Write("other.img", Bytes(10));
    // Has to exist, since sub/.. is resolved through the real folder.
    fs::create_directory(folder / "sub");
    fs::create_symlink(image, folder / "link.img");
    // A hard link is a second name with no link to follow, so comparing resolved paths would not
    // find it to be the same file.
    fs::create_hard_link(image, folder / "hard.img");
    const struct {
        fs::path a, b;
        bool same;
    } cases[] = {
        {image, image, true},
        {image, folder / "sub" / ".." / "tos.img", true},
        {image, folder / "link.img", true},
        {image, folder / "hard.img", true},
        {image, other, false},
        {image, folder / "missing.img", false},
    };
    // A missing file counts as a different one and gives no error.
    for (const auto& c : cases) EXPECT_EQ(SameFile(c.a.u16string(), c.b.u16string()), c.same) << c.b;
}

}  // namespace
}  // namespace quenlow
