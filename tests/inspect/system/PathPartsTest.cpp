#include "inspect/system/PathParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "inspect/system/FileServices.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/Text.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::U16;

struct Parts {
    const char16_t* path;
    const char16_t* name;
    const char16_t* folderPart;  // as the load keeps it
    const char16_t* folder;      // to write beside the file in
    const char16_t* stem;
};

struct Joined {
    const char16_t* folder;
    const char16_t* name;
    const char16_t* path;
};

#ifdef _WIN32
constexpr Parts kParts[] = {
    {u"", u"", u"", u".", u""},
    {u"tos.img", u"tos.img", u"", u".", u"tos"},
    {u"C:\\tos.img", u"tos.img", u"C:\\", u"C:\\", u"tos"},
    {u"C:/tos.img", u"tos.img", u"C:/", u"C:/", u"tos"},
    {u"C:\\\\tos.img", u"tos.img", u"C:\\\\", u"C:\\", u"tos"},
    {u"C:\\", u"", u"C:\\", u"C:\\", u""},
    {u"C:tos.img", u"tos.img", u"C:", u"C:", u"tos"},
    {u"C:", u"", u"C:", u"C:", u""},
    {u"C:roms\\tos.img", u"tos.img", u"C:roms\\", u"C:roms", u"tos"},
    {u"C:\\roms\\tos.img", u"tos.img", u"C:\\roms\\", u"C:\\roms", u"tos"},
    {u"C:\\roms/sub\\tos.img", u"tos.img", u"C:\\roms/sub\\", u"C:\\roms/sub", u"tos"},
    {u"C:\\roms\\\\tos.img", u"tos.img", u"C:\\roms\\\\", u"C:\\roms", u"tos"},
    {u"C:\\roms\\", u"", u"C:\\roms\\", u"C:\\roms", u""},
    {u"roms/tos.img", u"tos.img", u"roms/", u"roms", u"tos"},
    {u"\\tos.img", u"tos.img", u"\\", u"\\", u"tos"},
    {u"/tos.img", u"tos.img", u"/", u"/", u"tos"},
    {u"\\\\server\\share\\tos.img", u"tos.img", u"\\\\server\\share\\", u"\\\\server\\share\\", u"tos"},
    {u"//server/share/tos.img", u"tos.img", u"//server/share/", u"//server/share/", u"tos"},
    {u"\\\\server\\share\\roms\\tos.img", u"tos.img", u"\\\\server\\share\\roms\\", u"\\\\server\\share\\roms",
     u"tos"},
    {u"\\\\?\\C:\\tos.img", u"tos.img", u"\\\\?\\C:\\", u"\\\\?\\C:\\", u"tos"},
    {u"\\\\?\\C:\\roms\\tos.img", u"tos.img", u"\\\\?\\C:\\roms\\", u"\\\\?\\C:\\roms", u"tos"},
    {u".tos", u".tos", u"", u".", u".tos"},
    {u"C:.tos", u".tos", u"C:", u"C:", u".tos"},
    {u"C:\\roms\\.tos.img", u".tos.img", u"C:\\roms\\", u"C:\\roms", u".tos"},
    {u"tos.2.06.de.img", u"tos.2.06.de.img", u"", u".", u"tos.2.06.de"},
    {u"C:\\roms.old\\tos", u"tos", u"C:\\roms.old\\", u"C:\\roms.old", u"tos"},
};

constexpr Joined kJoined[] = {
    {u"", u"tos.img", u"tos.img"},
    {u".", u"tos.img", u".\\tos.img"},
    {u"C:", u"tos.img", u"C:tos.img"},
    {u"C:\\", u"tos.img", u"C:\\tos.img"},
    {u"C:/", u"tos.img", u"C:/tos.img"},
    {u"C:\\roms", u"tos.img", u"C:\\roms\\tos.img"},
    {u"roms/", u"tos.img", u"roms/tos.img"},
    {u"\\\\server\\share", u"tos.img", u"\\\\server\\share\\tos.img"},
    {u"\\\\server\\share\\", u"tos.img", u"\\\\server\\share\\tos.img"},
    // The separator the folder is written with.
    {u"../many1k", u"img1.img", u"../many1k/img1.img"},
    {u"C:/roms", u"tos.img", u"C:/roms/tos.img"},
    {u"C:\\roms/st", u"tos.img", u"C:\\roms/st/tos.img"},
    {u"roms/st\\de", u"tos.img", u"roms/st\\de\\tos.img"},
    {u"//server/share", u"tos.img", u"//server/share/tos.img"},
    {u"roms", u"tos.img", u"roms\\tos.img"},
};
#else
constexpr Parts kParts[] = {
    {u"", u"", u"", u".", u""},
    {u"tos.img", u"tos.img", u"", u".", u"tos"},
    {u"/tos.img", u"tos.img", u"/", u"/", u"tos"},
    {u"//tos.img", u"tos.img", u"//", u"/", u"tos"},
    {u"/", u"", u"/", u"/", u""},
    {u"/roms/st/tos.img", u"tos.img", u"/roms/st/", u"/roms/st", u"tos"},
    {u"/roms//tos.img", u"tos.img", u"/roms//", u"/roms", u"tos"},
    {u"/roms/", u"", u"/roms/", u"/roms", u""},
    {u"roms/tos.img", u"tos.img", u"roms/", u"roms", u"tos"},
    {u"./tos.img", u"tos.img", u"./", u".", u"tos"},
    {u".tos", u".tos", u"", u".", u".tos"},
    {u"/roms/.tos.img", u".tos.img", u"/roms/", u"/roms", u".tos"},
    {u"tos.2.06.de.img", u"tos.2.06.de.img", u"", u".", u"tos.2.06.de"},
    {u"/roms.old/tos", u"tos", u"/roms.old/", u"/roms.old", u"tos"},
    // A backslash or a colon is part of a name here.
    {u"C:\\roms\\tos.img", u"C:\\roms\\tos.img", u"", u".", u"C:\\roms\\tos"},
    {u"C:tos.img", u"C:tos.img", u"", u".", u"C:tos"},
};

constexpr Joined kJoined[] = {
    {u"", u"tos.img", u"tos.img"},
    {u".", u"tos.img", u"./tos.img"},
    {u"/", u"tos.img", u"/tos.img"},
    {u"/roms", u"tos.img", u"/roms/tos.img"},
    {u"/roms/", u"tos.img", u"/roms/tos.img"},
    {u"C:", u"tos.img", u"C:/tos.img"},
    {u"roms\\", u"tos.img", u"roms\\/tos.img"},
};
#endif

TEST(PathParts, EachPartOfEachPath) {
    for (const auto& c : kParts) {
        SCOPED_TRACE(Utf8(c.path));
        EXPECT_EQ(FileNamePart(c.path), c.name);
        EXPECT_EQ(FolderPart(c.path), c.folderPart);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(Stem(c.path), c.stem);
    }
}

// Windows opens a device for these names wherever they are, whatever follows
// the first dot, in any case; only one digit makes a port.
TEST(PathParts, WindowsDeviceNames) {
    const struct {
        const char* name;
        bool device;
    } cases[] = {
        {"CON", true},       {"con", true},          {"NUL.img", true},     {"nul.tar.gz", true},
        {"Aux.rom", true},   {"PRN", true},          {"COM1", true},        {"lpt9.bin", true},
        {"NUL .img", true},  {"COM\xC2\xB9.img", true}, {"LPT\xC2\xB3", true},
        {"COM10.img", false}, {"COM0", true},       {"LPT", false},        {"CONSOLE.img", false},
        {"tos.img", false},  {"x.NUL", false},       {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWindowsDeviceName(c.name), c.device) << c.name;
}

TEST(PathParts, AFolderAndANameJoinWithOneSeparator) {
    for (const auto& c : kJoined) {
        SCOPED_TRACE(Utf8(c.folder));
        EXPECT_EQ(PathInFolder(c.folder, c.name), c.path);
    }
}

// The current folder, for as long as the object lives.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(previous_); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    fs::path previous_;
};

bool Lists(const std::u16string& folder, const std::u16string& name) {
    return std::ranges::any_of(ListFolder(folder), [&](const FolderEntry& entry) { return entry.name == name; });
}

// The system's own answer: the folder opens and holds the file, and the
// file's name joined to it opens the file.
TEST(PathParts, TheFolderOfAFileHoldsIt) {
    TempFolder temp;
    const fs::path file = temp.Write("tos.img", std::vector<std::uint8_t>(5, 0));
    const InFolder here(temp.path());
    const std::u16string full = U16(file);
    std::vector<std::u16string> paths = {full, u"tos.img", u"./tos.img",
                                         U16(fs::path("..") / temp.path().filename() / "tos.img")};
#ifdef _WIN32
    std::u16string slashes = full;
    std::ranges::replace(slashes, u'\\', u'/');
    const std::u16string drive = U16(file.root_name());
    paths.insert(paths.end(), {slashes, u"\\\\?\\" + full, drive + u"tos.img", full.substr(drive.size())});
#else
    paths.push_back(U16(temp.path()) + u"//tos.img");
#endif
    for (const auto& path : paths) {
        SCOPED_TRACE(Utf8(path));
        EXPECT_TRUE(Lists(FolderOf(path), u"tos.img"));
        EXPECT_EQ(FileSize(PathInFolder(FolderOf(path), FileNamePart(path))), 5u);
    }
}

// Run from a folder that is not the root, so that a root taken for the
// current folder ("C:" for "C:\") lists the wrong folder.
TEST(PathParts, TheFolderOfAFileAtARootIsTheRoot) {
    TempFolder temp;
    temp.Write("tos.img", std::vector<std::uint8_t>(5, 0));
    const InFolder here(temp.path());
    const std::u16string top = U16(*temp.path().relative_path().begin());
    std::vector<std::u16string> paths = {U16(temp.path().root_path()) + u"tos.img"};
#ifdef _WIN32
    paths.insert(paths.end(), {U16(temp.path().root_name()) + u"/tos.img", u"\\tos.img"});
#else
    paths.push_back(u"//tos.img");
#endif
    for (const auto& path : paths) {
        SCOPED_TRACE(Utf8(path));
        EXPECT_TRUE(Lists(FolderOf(path), top));
    }
}

}  // namespace
}  // namespace quenlow
