/*
 * Checks how names and paths are matched against * and ?, and how a pattern becomes a list of
 * files. The matching is tried on bare strings, without a disk; the listing runs on a temporary
 * folder, where the order of the results counts as well.
 */
#include "cli/FolderImages.h"

#include <gtest/gtest.h>

#include "inspect/system/Text.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

TEST(FolderImages, PatternsMatchAsWindowsShellsMeanThem) {
    // A pattern has to cover the whole name, so a.img.bak fails *.img. In ttss.img against
    // t*s.img, the first s is followed by another s, not by the dot: the star has to go on and
    // take "ts" before the rest fits.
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
    // Its name fits *.img, but a folder is no file and must stay out of the list.
    std::filesystem::create_directory(folder / "d.img");
    const std::u16string prefix = folder.path().u16string() + u"/";
    const auto names = [&](const std::vector<std::u16string>& files) {
        std::vector<std::string> shown;
        // The results keep the folder part of the pattern as given, so cutting the length of
        // prefix leaves the bare name.
        for (const auto& file : files) shown.push_back(Utf8(file.substr(prefix.size())));
        return shown;
    };
    EXPECT_EQ(names(FilesMatching(prefix + u"*.img")),
              (std::vector<std::string>{"A.img", "b.img", "tos102uk.img", "tos104uk.img"}));
    EXPECT_EQ(names(FilesMatching(prefix + u"tos10?uk.img")), (std::vector<std::string>{"tos102uk.img", "tos104uk.img"}));
    EXPECT_TRUE(FilesMatching(prefix + u"*.bin").empty());
}

}  // namespace
}  // namespace quenlow
