#include "inspect/system/FileServices.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <array>

#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"
#include "win32/Handles.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::RomImage;
using testing::U16;
using testing::TempFolder;


win32::UniqueHandle OpenHeld(const fs::path& file, DWORD share) {
    return win32::UniqueHandle(CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
}

// The text of a failed load.
std::u16string LoadError(InspectionState& state, const fs::path& file) {
    try {
        LoadRomFile(state, U16(file));
    } catch (const InspectError& error) {
        return error.text();
    }
    return u"(loaded)";
}

class FileServicesWin32 : public ::testing::Test {
protected:
    void SetUp() override {
        rom = folder.Write("tos206de.img", RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x02, false));
        LoadRomFile(state, U16(rom));
        loaded = state.fields;
    }

    TempFolder folder;
    fs::path rom;
    InspectionState state;
    DetailsFields loaded;
};

TEST_F(FileServicesWin32, AnotherHandleThatSharesFailsOnlyTheReadingOpen) {
    state.fields.tDate = u"kept";
    const auto held = OpenHeld(rom, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(held);
    const std::u16string error = LoadError(state, rom);
    EXPECT_EQ(error.rfind(u"Cannot open file \"" + U16(rom) + u"\". ", 0), 0u) << fs::path(error).string();
    EXPECT_NE(error.back(), u'.');
    EXPECT_NE(error.back(), u'\n');
    EXPECT_EQ(state.fields.Edit4, loaded.Edit4);
    EXPECT_EQ(state.fields.tVer, u"");
    EXPECT_EQ(state.fields.ROMID, u"");
    EXPECT_EQ(state.fields.Edit2, u"");
    EXPECT_EQ(state.fields.tDate, u"kept");
}

TEST_F(FileServicesWin32, AnotherHandleThatSharesNothingFailsTheSizeQuery) {
    const auto held = OpenHeld(rom, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(LoadError(state, rom), u"I/O error 32");
    EXPECT_EQ(state.fields.ROMDate, loaded.ROMDate);
    EXPECT_EQ(state.fields.tVer, loaded.tVer);
}

TEST_F(FileServicesWin32, AReadOnlyFileLoads) {
    const auto readOnly = folder.Write("readonly.img", RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false));
    ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
    LoadRomFile(state, U16(readOnly));
    EXPECT_EQ(state.fields.tVer, u"1.04");
    EXPECT_EQ(state.fields.Edit2, u"United Kingdom");
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(FileServicesWin32, MissingFilesAndFoldersFailAtTheDate) {
    fs::create_directory(folder / "folder.img");
    for (const auto& path : {folder / "missing.img", folder / "nowhere" / "missing.img", folder / "folder.img"}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(LoadError(state, path), u"Invalid argument to date encode");
        EXPECT_EQ(state.fields.TName, U16(path.filename()));
        EXPECT_EQ(state.fields.ROMDate, loaded.ROMDate);
    }
}

TEST_F(FileServicesWin32, TheSizeQueryNamesItsErrors) {
    EXPECT_THROW(
        {
            try {
                FileSize(U16(folder / "missing.img"));
            } catch (const InspectError& error) {
                EXPECT_EQ(error.text(), u"File not found");
                throw;
            }
        },
        InspectError);
    EXPECT_THROW(
        {
            try {
                FileSize(U16(folder / "nowhere" / "missing.img"));
            } catch (const InspectError& error) {
                EXPECT_EQ(error.text(), u"Invalid filename");
                throw;
            }
        },
        InspectError);
}

// Sets a file's last-write time to a moment in local time.
void SetLocalWriteTime(const fs::path& file, WORD year, WORD month, WORD day, WORD hour, WORD minute) {
    const SYSTEMTIME local{year, month, 0, day, hour, minute, 0, 0};
    SYSTEMTIME universal{};
    FILETIME time{};
    ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &universal));
    ASSERT_TRUE(SystemTimeToFileTime(&universal, &time));
    const win32::UniqueHandle handle(
        CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(handle);
    ASSERT_TRUE(SetFileTime(handle.get(), nullptr, nullptr, &time));
}

TEST_F(FileServicesWin32, TheDateFormHoldsTheYears1980To2107) {
    const struct {
        WORD year, month, day, hour, minute;
        const char16_t* shown;  // nullptr: the date cannot be shown
    } cases[] = {
        {1979, 12, 31, 23, 59, nullptr},
        {1980, 1, 1, 0, 0, u"01/01/1980 00:00"},
        {2024, 3, 17, 9, 5, u"17/03/2024 09:05"},
        {2107, 12, 31, 23, 59, u"31/12/2107 23:59"},
        {2108, 1, 1, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        SetLocalWriteTime(rom, c.year, c.month, c.day, c.hour, c.minute);
        if (c.shown == nullptr) {
            EXPECT_EQ(LoadError(state, rom), u"Invalid argument to date encode");
        } else {
            LoadRomFile(state, U16(rom));
            EXPECT_EQ(state.fields.ROMDate, c.shown);
        }
    }
}

TEST_F(FileServicesWin32, NamesOutsideLatin1) {
    const fs::path name(u"\u0417\u0438\u043c\u0430 \u65e5\u672c \U0001F4BE.rom");
    const auto file = folder.Write(name, RomImage(1, 0x62, {0x01, 0x01, 0x19, 0x90}, 0x0E, false));
    LoadRomFile(state, U16(file));
    EXPECT_EQ(state.fields.TName, name.u16string());
    EXPECT_EQ(state.fields.tVer, u"1.62");
    EXPECT_EQ(state.fields.Edit2, u"Russia");
    EXPECT_EQ(state.LastRomDir, U16(folder.path()) + u"\\");
}

// Another program holding the image: the console program's load reads it
// whenever that program lets readers in, whether it reads, writes or may
// rename the file, and says it is in use otherwise; the window program's
// load opens it as it always has, sharing it with nobody.
TEST_F(FileServicesWin32, AReadersLoadSharesTheFileWithWhoeverHoldsIt) {
    const struct {
        const char* holder;
        DWORD access, share;
        bool readersLoad;
    } cases[] = {
        {"a reader that shares reading", GENERIC_READ, FILE_SHARE_READ, true},
        {"a reader that shares reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {"an emulator holding it open for writing", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
         true},
        {"a program that may rename it", GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
         true},
        {"a reader that shares nothing", GENERIC_READ, 0, false},
        {"a writer that lets no reader in", GENERIC_WRITE, FILE_SHARE_WRITE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        const win32::UniqueHandle held(
            CreateFileW(rom.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(held);
        state.fields = {};
        if (c.readersLoad) {
            EXPECT_NO_THROW(LoadRomFile(state, U16(rom), FileSharing::Readers));
            EXPECT_EQ(state.fields.Edit4, loaded.Edit4);
            EXPECT_EQ(state.fields.tVer, loaded.tVer);
            EXPECT_EQ(TroubleWith(U16(rom)), PathTrouble::None);
        } else {
            EXPECT_THROW(LoadRomFile(state, U16(rom), FileSharing::Readers), InspectError);
            EXPECT_EQ(TroubleWith(U16(rom)), PathTrouble::InUse);
        }
        EXPECT_THROW(LoadRomFile(state, U16(rom)), InspectError) << "the window's load";
    }
}

TEST_F(FileServicesWin32, TroubleWithAPathNamesWhatKeepsItFromLoading) {
    EXPECT_EQ(TroubleWith(U16(rom)), PathTrouble::None);
    EXPECT_EQ(TroubleWith(U16(folder / "missing.img")), PathTrouble::Missing);
    EXPECT_EQ(TroubleWith(U16(folder / "no" / "such.img")), PathTrouble::Missing);
    EXPECT_EQ(TroubleWith(U16(folder.path())), PathTrouble::Folder);
    // A device, which a read would take as an empty file.
    EXPECT_EQ(TroubleWith(u"NUL"), PathTrouble::Device);
    EXPECT_TRUE(IsNoFile(u"NUL"));
    EXPECT_FALSE(IsNoFile(U16(rom)));
    const auto held = OpenHeld(rom, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(TroubleWith(U16(rom)), PathTrouble::InUse);
}

TEST(FileServicesWin32Listing, OnlySymbolicLinksAndJunctionsAreLinks) {
    constexpr unsigned long kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr unsigned long kReparse = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    struct Case {
        unsigned long attributes, tag;
        EntryKind kind;
    } const cases[] = {
        {FILE_ATTRIBUTE_NORMAL, 0, EntryKind::File},
        {FILE_ATTRIBUTE_REPARSE_POINT, IO_REPARSE_TAG_SYMLINK, EntryKind::File},  // a link to a file
        {kFolder, 0, EntryKind::Folder},
        {kReparse, IO_REPARSE_TAG_SYMLINK, EntryKind::LinkToFolder},
        {kReparse, IO_REPARSE_TAG_MOUNT_POINT, EntryKind::LinkToFolder},
        {kReparse, 0x9000601AUL, EntryKind::Folder},  // a cloud files placeholder
        {kReparse, 0x80000013UL, EntryKind::Folder},  // deduplicated storage
        {kFolder, IO_REPARSE_TAG_SYMLINK, EntryKind::Folder},  // a stale tag with no reparse point
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.attributes << " " << c.tag);
        EXPECT_EQ(KindOfListed(c.attributes, c.tag), c.kind);
    }
}

TEST(FileServicesWin32Listing, AFileNumberOfNoneIsNoIdentity) {
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    const struct {
        FileIdentity given;
        bool known;
    } cases[] = {
        {{0x5A00, 0, 0x1234}, true},
        {{0x5A00, 0x77, 0}, true},          // a 128-bit number whose lower half is 0
        {{0x5A00, 0, 0}, false},            // a file system that keeps no numbers
        {{0x5A00, 0, kAllOnes}, false},     // FILE_INVALID_FILE_ID, 64 bits
        {{0x5A00, kAllOnes, kAllOnes}, false},  // the same, 128 bits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.given.numberHigh << ":" << c.given.number);
        EXPECT_EQ(KnownIdentity(c.given).has_value(), c.known);
    }
    TempFolder folder;
    fs::create_directory(folder / "sub");
    const auto top = IdentityOf(U16(folder.path())), sub = IdentityOf(U16(folder / "sub"));
    ASSERT_TRUE(top && sub);
    EXPECT_NE(*top, *sub);
    EXPECT_EQ(IdentityOf(U16(folder / "sub" / "..")), top);
    EXPECT_FALSE(IdentityOf(U16(folder / "missing")));
}

// Windows takes / as a folder separator as well as \\; the file dialog never
// gives one, but scripts and shells hand the console front end such paths.
TEST(FileServicesWin32Paths, SeparatorsAreBackslashSlashAndColon) {
    const struct {
        const char16_t* path;
        const char16_t* name;
        const char16_t* folder;
    } cases[] = {
        {u"C:\\roms\\tos.img", u"tos.img", u"C:\\roms\\"},
        {u"C:tos.img", u"tos.img", u"C:"},
        {u"C:/roms/tos.img", u"tos.img", u"C:/roms/"},
        {u"roms/tos.img", u"tos.img", u"roms/"},
        {u"C:\\roms/sub\\tos.img", u"tos.img", u"C:\\roms/sub\\"},
        {u"tos.img", u"tos.img", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNamePart(c.path), c.name) << Utf8(c.path);
        EXPECT_EQ(FolderPart(c.path), c.folder) << Utf8(c.path);
    }
}

TEST(FileServicesWin32Paths, CurrentFolderHasNoFinalSeparatorButAtARoot) {
    const std::u16string folder = CurrentFolder();
    ASSERT_FALSE(folder.empty());
    if (folder.size() > 3) {
        EXPECT_NE(folder.back(), u'\\');
    }
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    EXPECT_EQ(CurrentFolder(), u"C:\\");
    SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace quenlow
