#include "inspect/system/FolderImages.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#endif

#include <string>
#include <vector>

#include "inspect/system/Text.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

TEST(FolderImages, PatternsMatchAsWindowsShellsMeanThem) {
    const struct {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    } cases[] = {
        {u"tos104uk.img", u"*.img", true},       {u"TOS104UK.IMG", u"*.img", true},
        {u"tos104uk.img", u"tos10?uk.img", true}, {u"tos102uk.img", u"tos10?uk.img", true},
        {u"tos1044uk.img", u"tos10?uk.img", false}, {u"tos104uk.rom", u"*.img", false},
        {u"a.img.bak", u"*.img", false},          {u"img", u"*img", true},
        {u"", u"*", true},                        {u"x", u"", false},
        {u"tos.img", u"t*s*.i?g", true},          {u"ttss.img", u"t*s.img", true},
        {u"abc", u"a**c", true},                  {u"abc", u"?", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << Utf8(c.name) << " ~ " << Utf8(c.pattern);
    EXPECT_TRUE(IsPattern(u"roms/*.img"));
    EXPECT_TRUE(IsPattern(u"tos10?uk.img"));
    EXPECT_FALSE(IsPattern(u"ro*ms/tos.img")) << "only the last part is a pattern";
}

TEST(FolderImages, FilesMatchingComeInTheOrderOfAFoldersImages) {
    testing::TempFolder folder;
    for (const char* name : {"b.img", "A.img", "c.rom", "tos102uk.img", "tos104uk.img"})
        folder.Write(name, {0x60, 0x2E});
    std::filesystem::create_directory(folder / "d.img");
    const std::u16string prefix = folder.path().u16string() + u"/";
    const auto names = [&](const std::vector<std::u16string>& files) {
        std::vector<std::string> shown;
        for (const auto& file : files) shown.push_back(Utf8(file.substr(prefix.size())));
        return shown;
    };
    EXPECT_EQ(names(FilesMatching(prefix + u"*.img")),
              (std::vector<std::string>{"A.img", "b.img", "tos102uk.img", "tos104uk.img"}));
    EXPECT_EQ(names(FilesMatching(prefix + u"tos10?uk.img")), (std::vector<std::string>{"tos102uk.img", "tos104uk.img"}));
    EXPECT_TRUE(FilesMatching(prefix + u"*.bin").empty());
}

// The images a recursive walk from `top` finds, relative to it, and the
// folders it could not read.
struct Walked {
    std::vector<std::string> images, files;
    std::string unreadable;
};

Walked WalkFrom(const std::filesystem::path& top) {
    Walked walked;
    const auto unreadable = [&](const std::u16string& at, const InspectError& error) {
        walked.unreadable += Utf8(at) + ": " + Utf8(error.text()) + "\n";
    };
    const auto relative = [&](const std::vector<std::u16string>& found) {
        std::vector<std::string> names;
        for (const auto& path : found) names.push_back(std::filesystem::path(path).lexically_relative(top).generic_string());
        return names;
    };
    walked.images = relative(ImagesInFolder(top.u16string(), true, unreadable));
    walked.files = relative(FilesInFolder(top.u16string(), true, unreadable));
    return walked;
}

const std::vector<std::string> kEachOnce{"a.img", "sub/b.img"};

// A folder with an image, a folder below it with another, and in that one a
// link back up (made by the build: sub/loop -> ..): each image comes once,
// and no folder is unreadable. Linux lists the link as a link; Wine lists
// it as the folder itself, with no reparse point, and follows it.
TEST(FolderImages, ALinkBackUpGivesEachImageOnce) {
    const std::filesystem::path top(QUENLOW_WAY_BACK_UP);
    ASSERT_TRUE(std::filesystem::exists(top / "sub" / "loop" / "a.img")) << "the link leads back up";
    const Walked walked = WalkFrom(top);
    EXPECT_EQ(walked.images, kEachOnce);
    EXPECT_EQ(walked.files, kEachOnce);
    EXPECT_EQ(walked.unreadable, "");
}

#ifndef _WIN32
// A folder mounted inside itself shows as a folder on every system; only its
// identity tells it is the one the walk is in.
TEST(FolderImages, AFolderMountedInsideItselfGivesEachImageOnce) {
    testing::TempFolder folder;
    folder.Write("a.img", {0x60, 0x2E});
    std::filesystem::create_directory(folder / "sub");
    folder.Write("sub/b.img", {0x60, 0x2E});
    std::filesystem::create_directory(folder / "sub" / "mounted");
    const std::string mountPoint = (folder / "sub" / "mounted").string();
    if (::mount(folder.path().c_str(), mountPoint.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no folder can be mounted here: " << std::strerror(errno);
    // Unmounted before the folder is removed, which would otherwise walk the
    // loop too.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } const unmount{mountPoint};
    const Walked walked = WalkFrom(folder.path());
    EXPECT_EQ(walked.images, kEachOnce);
    EXPECT_EQ(walked.files, kEachOnce);
    EXPECT_EQ(walked.unreadable, "");
}
#endif

}  // namespace
}  // namespace quenlow
