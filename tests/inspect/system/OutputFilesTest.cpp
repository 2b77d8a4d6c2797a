#include "inspect/system/OutputFiles.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using Bytes = std::vector<std::uint8_t>;

std::string WriteErrorOf(const std::function<void()>& write) {
    try {
        write();
    } catch (const WriteError& error) {
        return error.what();
    }
    return "no error";
}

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
    EXPECT_NE(refused.find("tos.img exists: add --force to replace it"), std::string::npos) << refused;
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos.img"}) << "nothing of the set is written";
    EXPECT_EQ(testing::ReadFile(old), Bytes(5000, 0x33));

    WriteAllOrNothing({{old.u16string(), bytes}}, true);
    EXPECT_EQ(testing::ReadFile(old), bytes);
}

TEST(OutputFiles, AFolderTheUserMayNotWriteToGetsNothing) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    const pid_t unprivileged = fork();
    if (unprivileged == 0) {
        if (!testing::BecomeUnprivileged()) _exit(3);
        const std::string error = WriteErrorOf([&] { WriteAllOrNothing({{(folder / "a.bin").u16string(), Bytes(10)}}, false); });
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
    if (mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const Bytes chip(40 * 1024, 0x55);
    const std::string error = WriteErrorOf([&] {
        WriteAllOrNothing({{(folder / "lane0.bin").u16string(), chip},
                           {(folder / "lane1.bin").u16string(), chip},
                           {(folder / "lane2.bin").u16string(), chip}},
                          false);
    });
    const auto left = testing::NamesIn(folder.path());
    umount(folder.path().c_str());
    EXPECT_NE(error.find("lane1.bin: No space left on device"), std::string::npos) << error;
    EXPECT_EQ(left, std::vector<std::string>{});
}

TEST(OutputFiles, AnInterruptDuringTheWriteLeavesNothing) {
    TempFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        const Bytes large(256 * 1024 * 1024, 0x66);
        WriteAllOrNothing({{(folder / "small.bin").u16string(), Bytes(10)}, {(folder / "large.bin").u16string(), large}},
                          false);
        _exit(0);
    }
    // Interrupted once the large file's temporary file is there.
    bool seen = false;
    for (int tries = 0; tries < 1'000'000 && !seen; ++tries)
        for (const auto& name : testing::NamesIn(folder.path())) seen = seen || name.starts_with(".large.bin.");
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(seen) << "the write ended before it could be interrupted";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{});
}

TEST(OutputFiles, SameFileThroughLinksAndOtherSpellings) {
    TempFolder folder;
    const auto image = folder.Write("tos.img", Bytes(10));
    const auto other = folder.Write("other.img", Bytes(10));
    fs::create_directory(folder / "sub");
    fs::create_symlink(image, folder / "link.img");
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
    for (const auto& c : cases) EXPECT_EQ(SameFile(c.a.u16string(), c.b.u16string()), c.same) << c.b;
}

}  // namespace
}  // namespace quenlow
