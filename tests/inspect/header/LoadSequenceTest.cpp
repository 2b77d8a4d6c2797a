#include "inspect/header/LoadSequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/Text.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Unprivileged.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::RomImage;
using testing::U16;
using testing::TempFolder;


// Sets a file's last-write time to a moment in UTC, the zone the tests run in.
void SetWriteTime(const fs::path& file, int year, int month, int day, int hour, int minute) {
    std::tm utc{};
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = 30;
    const timespec times[2] = {{timegm(&utc), 0}, {timegm(&utc), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

// Runs `check` in a child process without root's rights, since root may read
// every file. Returns the check's result.
bool AsUnprivilegedUser(const std::function<bool()>& check) {
    const pid_t child = fork();
    if (child == 0) _exit(testing::BecomeUnprivileged() && check() ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class LoadSequence : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC0", 1);
        tzset();
        tos104 = folder.Write("tos104uk.img", RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false, 192 * 1024));
        SetWriteTime(tos104, 2001, 2, 3, 14, 5);
        LoadRomFile(state, U16(tos104));
        loaded = state.fields;
        folderText = U16(folder.path()) + u"/";
    }

    // The fields and folder after a failed load of `path`: the error's text.
    std::u16string FailedLoad(const fs::path& path) {
        try {
            LoadRomFile(state, U16(path));
        } catch (const InspectError& error) {
            return error.text();
        }
        ADD_FAILURE() << "load of " << path << " succeeded";
        return {};
    }

    TempFolder folder;
    InspectionState state;
    fs::path tos104;
    DetailsFields loaded;
    std::u16string folderText;
};

TEST_F(LoadSequence, FillsEveryFieldOfATosImage) {
    EXPECT_EQ(loaded, (DetailsFields{u"tos104uk.img", u"03/02/2001 14:05", u"196608", u"07", u"United Kingdom",
                                     u"1.04", u"06/04/1989"}));
    EXPECT_EQ(state.LastRomPath, U16(tos104));
    EXPECT_EQ(state.LastRomDir, folderText);
    EXPECT_EQ(state.dates.DateKey, u"04061989");
    EXPECT_EQ(state.RomBuffer[2], 1);
    EXPECT_EQ(state.RomBuffer.size(), 0x80001u);
}

// The system copies a file into a buffer that starts on a cache line much
// faster than into one that does not; calloc's large blocks start 16 bytes
// into a page. Each buffer is zero throughout until a read.
TEST(ZeroedBytes, StartOnACacheLineAndHoldZeros) {
    for (const std::size_t size : {std::size_t{1}, std::size_t{100}, kRomBufferSize}) {
        const ZeroedBytes bytes(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(bytes.data()) % 64, 0u) << size << " bytes";
        EXPECT_EQ(bytes.size(), size);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte == 0; }));
    }
}

TEST_F(LoadSequence, NamesAnEmuTosRelease) {
    const auto emutos = folder.Write("etos1024k.img", RomImage(0, 0, {0x20, 0x03, 0x06, 0x03}, 0xD8, true));
    LoadRomFile(state, U16(emutos));
    EXPECT_EQ(state.fields.tVer, u"0.7 (EmuTOS)");
    EXPECT_EQ(state.fields.tDate, u"03/06/2003");
    EXPECT_EQ(state.fields.Edit2, u"Swiss German modified");
}

TEST_F(LoadSequence, FailuresKeepTheFieldsTheyDidNotReach) {
    const auto before1980 = folder.Write("old.img", RomImage(1, 0, {}, 0, false));
    SetWriteTime(before1980, 1979, 12, 31, 23, 59);
    const auto after2107 = folder.Write("future.img", RomImage(1, 0, {}, 0, false));
    SetWriteTime(after2107, 2108, 1, 1, 0, 0);
    ASSERT_EQ(mkfifo((folder / "pipe.img").c_str(), 0600), 0);
    fs::create_directory(folder / "folder.img");
    fs::create_symlink(folder / "gone.img", folder / "dangling.img");
    fs::create_symlink(folder / "loop-a", folder / "loop-b");
    fs::create_symlink(folder / "loop-b", folder / "loop-a");

    const struct {
        const char* name;
        fs::path path;
    } cases[] = {
        {"missing file", folder / "missing.img"},
        {"missing folder", folder / "nowhere" / "missing.img"},
        {"folder", folder / "folder.img"},
        {"FIFO", folder / "pipe.img"},
        {"dangling link", folder / "dangling.img"},
        {"link loop", folder / "loop-a"},
        {"written before 1980", before1980},
        {"written after 2107", after2107},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailedLoad(c.path), u"Invalid argument to date encode");
        DetailsFields expected = loaded;
        expected.TName = U16(c.path.filename());
        EXPECT_EQ(state.fields, expected);
        EXPECT_EQ(state.LastRomPath, U16(c.path));
        EXPECT_EQ(state.LastRomDir, folderText);
    }
}

// The console's load: a time the date field cannot hold is shown as it is,
// and the load goes on to the end, returning the failure the window shows;
// any other failure is thrown as the window's load throws it.
TEST_F(LoadSequence, AnyTimeGoesOnPastATimeTheDateFieldCannotHold) {
    const struct {
        const char* name;
        int year;
        const char16_t* date;
        bool refused;
    } cases[] = {
        {"before 1980", 1979, u"31/12/1979 23:59", true},
        {"the first year the field holds", 1980, u"31/12/1980 23:59", false},
        {"the last year it holds", 2107, u"31/12/2107 23:59", false},
        {"after 2107", 2108, u"31/12/2108 23:59", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.Write("dated.img", RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x03, false));
        SetWriteTime(file, c.year, 12, 31, 23, 59);
        state.LastRomDir.clear();
        const std::optional<InspectError> failure = LoadRomFileAnyTime(state, U16(file), FileSharing::Readers);
        EXPECT_EQ(failure.has_value(), c.refused);
        if (failure) {
            EXPECT_EQ(failure->text(), kDateEncodeError);
        }
        EXPECT_EQ(state.fields, (DetailsFields{u"dated.img", c.date, u"256", u"03", u"Germany", u"2.06", u"14/11/1991"}));
        EXPECT_EQ(state.LastRomDir, folderText);
    }
    try {
        LoadRomFileAnyTime(state, U16(folder / "missing.img"), FileSharing::Readers);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const InspectError& error) {
        EXPECT_EQ(error.text(), FailedLoad(folder / "missing.img"));
    }
}

TEST_F(LoadSequence, TheFirstMomentsTheDateFormHolds) {
    const auto file = folder.Write("edge.img", RomImage(1, 0, {}, 0, false));
    SetWriteTime(file, 1980, 1, 1, 0, 0);
    LoadRomFile(state, U16(file));
    EXPECT_EQ(state.fields.ROMDate, u"01/01/1980 00:00");
    SetWriteTime(file, 2107, 12, 31, 23, 59);
    LoadRomFile(state, U16(file));
    EXPECT_EQ(state.fields.ROMDate, u"31/12/2107 23:59");
}

TEST_F(LoadSequence, AFileTheUserMayNotReadStopsAtTheSize) {
    if (!testing::CanRunUnprivileged()) GTEST_SKIP() << "running as root, and there is no user nobody to become";
    const auto secret = folder.Write("secret.img", RomImage(2, 6, {}, 0x02, false));
    SetWriteTime(secret, 2010, 5, 6, 7, 8);
    fs::permissions(folder.path(), fs::perms::all);
    fs::permissions(secret, fs::perms::none);
    const bool denied = AsUnprivilegedUser([&] {
        try {
            LoadRomFile(state, U16(secret));
        } catch (const InspectError& error) {
            DetailsFields expected = loaded;
            expected.TName = u"secret.img";
            expected.ROMDate = u"06/05/2010 07:08";
            return error.text() == u"File access denied" && state.fields == expected && state.LastRomDir == folderText;
        }
        return false;
    });
    EXPECT_TRUE(denied);
}

TEST_F(LoadSequence, AReadOnlyFileLoads) {
    const auto readOnly = folder.Write("readonly.img", RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x02, false));
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    LoadRomFile(state, U16(readOnly));
    EXPECT_EQ(state.fields.tVer, u"2.06");
    EXPECT_EQ(state.fields.Edit2, u"Germany");
}

TEST_F(LoadSequence, AShortFileDecodesFromZerosNotFromTheFileBefore) {
    struct {
        std::size_t size;
        const char16_t* tVer;
    } cases[] = {{0, u"0.00"}, {3, u"1.00"}, {4, u"1.04"}, {47, u"1.04"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        LoadRomFile(state, U16(tos104));
        const auto shortFile = folder.Write("short.img", RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false, c.size));
        LoadRomFile(state, U16(shortFile));
        EXPECT_EQ(state.fields.Edit4, DecimalText(c.size));
        EXPECT_EQ(state.fields.tVer, c.tVer);
        EXPECT_EQ(state.fields.tDate, c.size >= 28 ? u"06/04/1989" : u"00/00/0000");
        EXPECT_EQ(state.fields.ROMID, c.size >= 30 ? u"07" : u"00");
        EXPECT_TRUE(std::all_of(state.RomBuffer.begin() + static_cast<std::ptrdiff_t>(c.size), state.RomBuffer.end(),
                                [](std::uint8_t byte) { return byte == 0; }));
    }
}

TEST_F(LoadSequence, AnUnknownNationLeavesTheNationEmpty) {
    const auto unknown = folder.Write("unknown.img", RomImage(1, 2, {}, 0x01, false));
    LoadRomFile(state, U16(unknown));
    EXPECT_EQ(state.fields.ROMID, u"01");
    EXPECT_EQ(state.fields.Edit2, u"");
}

TEST_F(LoadSequence, ReadsNoMoreThanTheBufferHolds) {
    auto image = RomImage(1, 4, {}, 0x07, false, kRomBufferSize + 100);
    image[kRomBufferSize - 1] = 0xEE;
    image[kRomBufferSize] = 0xFF;
    const auto big = folder.Write("big.img", image);
    LoadRomFile(state, U16(big));
    EXPECT_EQ(state.fields.Edit4, u"524389");
    EXPECT_EQ(state.RomBuffer[kRomBufferSize - 1], 0xEE);
    EXPECT_EQ(state.romBytesWritten, kRomBufferSize);
}

TEST_F(LoadSequence, ShowsTheFullSizeOfAFileOver4GiB) {
    const auto sparse = folder / "sparse.img";
    folder.Write("sparse.img", RomImage(1, 4, {}, 0x07, false));
    fs::resize_file(sparse, 4ULL * 1024 * 1024 * 1024 + 1);
    LoadRomFile(state, U16(sparse));
    EXPECT_EQ(state.fields.Edit4, u"4294967297");
    EXPECT_EQ(state.fields.tVer, u"1.04");
}

TEST_F(LoadSequence, FollowsALinkToTheFile) {
    fs::create_symlink(tos104, folder / "link.img");
    LoadRomFile(state, U16(folder / "link.img"));
    DetailsFields expected = loaded;
    expected.TName = u"link.img";
    EXPECT_EQ(state.fields, expected);
}

TEST_F(LoadSequence, NonAsciiAndByteNames) {
    for (const char* name : {"\xd0\x9f\xd0\x97\xd0\xa3 \xc3\xa9t\xc3\xa9.rom", "raw\xff\xfe.img"}) {
        const auto file = folder.Write(name, RomImage(2, 6, {}, 0x0E, false));
        LoadRomFile(state, U16(file));
        EXPECT_EQ(Utf8(state.fields.TName), name);
        EXPECT_EQ(state.fields.Edit2, u"Russia");
    }
}

TEST_F(LoadSequence, TheSameFileTwiceGivesTheSameFields) {
    LoadRomFile(state, U16(tos104));
    EXPECT_EQ(state.fields, loaded);
}

TEST_F(LoadSequence, APathWithoutAFolderPart) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    LoadRomFile(state, u"tos104uk.img");
    fs::current_path(previous);
    EXPECT_EQ(state.fields.TName, u"tos104uk.img");
    EXPECT_EQ(state.LastRomDir, u"");
}

TEST(RomDateOf, ShowsEveryTimeAndRefusesThoseTheFieldCannotHold) {
    const struct {
        const char* name;
        std::optional<LocalDateTime> time;
        const char16_t* text;
        bool refused;
    } cases[] = {
        {"in range", LocalDateTime{1989, 4, 6, 9, 3}, u"06/04/1989 09:03", false},
        {"the Unix epoch", LocalDateTime{1970, 1, 1, 0, 0}, u"01/01/1970 00:00", true},
        {"after 2107", LocalDateTime{2108, 7, 1, 12, 30}, u"01/07/2108 12:30", true},
        {"beyond four digits", LocalDateTime{30828, 9, 14, 2, 48}, u"14/09/30828 02:48", true},
        {"no local time at all", std::nullopt, u"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RomDate date = RomDateOf(c.time);
        EXPECT_EQ(date.text, c.text);
        ASSERT_EQ(date.failure.has_value(), c.refused);
        if (date.failure) {
            EXPECT_EQ(date.failure->text(), kDateEncodeError);
        }
    }
}

TEST(RomDateText, HoldsOnlyTheYears1980To2107) {
    EXPECT_EQ(RomDateText({1989, 4, 6, 9, 3}), u"06/04/1989 09:03");
    EXPECT_THROW(RomDateText({1979, 12, 31, 23, 59}), InspectError);
    EXPECT_THROW(RomDateText({2108, 1, 1, 0, 0}), InspectError);
}

TEST(PathParts, SplitAtTheLastSlash) {
    EXPECT_EQ(FileNamePart(u"/roms/st/tos.img"), u"tos.img");
    EXPECT_EQ(FolderPart(u"/roms/st/tos.img"), u"/roms/st/");
    EXPECT_EQ(FileNamePart(u"a:b\\c.img"), u"a:b\\c.img");
    EXPECT_EQ(FolderPart(u"/roms/"), u"/roms/");
    EXPECT_EQ(FileNamePart(u"/roms/"), u"");
}

}  // namespace
}  // namespace quenlow
