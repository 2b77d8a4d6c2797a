// No load changes the file it inspects: after a load of every kind, the one
// that completes and each that fails, the file's bytes and last-write time
// are as they were. Each kind is brought about the way it comes about for a
// user of this system.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "inspect/system/InspectError.h"
#include "inspect/header/LoadSequence.h"
#include "tests/support/Paths.h"
#include "tests/support/TempFolder.h"

#ifdef _WIN32
#include <windows.h>

#include "win32/Handles.h"
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Unprivileged.h"
#endif

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::RomImage;
using testing::U16;
using testing::TempFolder;


struct FileState {
    std::string bytes;
    fs::file_time_type written;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(in), {}), fs::last_write_time(file)};
}

// The text of the load's error, or "(loaded)".
std::u16string Load(const fs::path& file) {
    InspectionState state;
    try {
        LoadRomFile(state, U16(file));
    } catch (const InspectError& error) {
        return error.text();
    }
    return u"(loaded)";
}

// Runs the load as the platform brings about a kind of load: returns whether
// it ended as `expected` says (an error text, or "(loaded)").
using LoadRun = std::function<bool(const fs::path& file, const std::u16string& expected)>;

bool InThisProcess(const fs::path& file, const std::u16string& expected) { return Load(file) == expected; }

// Sets up the condition a kind of load needs; returns what undoes it.
using Condition = std::function<std::function<void()>(const fs::path& file)>;

std::function<void()> Nothing(const fs::path&) { return [] {}; }

#ifdef _WIN32
// Another program holds the file open, sharing as `share` says.
Condition HeldOpen(DWORD share) {
    return [share](const fs::path& file) -> std::function<void()> {
        auto held = std::make_shared<win32::UniqueHandle>(
            CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
        return [held] { *held = win32::UniqueHandle(); };
    };
}

bool CannotOpen(const fs::path& file, const std::u16string&) {
    return Load(file).rfind(u"Cannot open file \"" + U16(file) + u"\". ", 0) == 0;
}
#else
// Runs the load in a child process, changed first by `prepare`.
bool InChild(const std::function<bool()>& prepare, const fs::path& file, const std::u16string& expected) {
    const pid_t child = fork();
    if (child == 0) _exit(prepare() && Load(file) == expected ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without root's rights, since root may read every file.
bool Unprivileged(const fs::path& file, const std::u16string& expected) {
    return InChild(testing::BecomeUnprivileged, file, expected);
}

// With every file descriptor the process may have in use.
bool WithNoFreeDescriptor(const fs::path& file, const std::u16string& expected) {
    return InChild(
        [] {
            const rlimit few{64, 64};
            if (setrlimit(RLIMIT_NOFILE, &few) != 0) return false;
            while (dup(STDERR_FILENO) >= 0) {
            }
            return true;
        },
        file, expected);
}

Condition WithPermissions(fs::perms permissions) {
    return [permissions](const fs::path& file) -> std::function<void()> {
        fs::permissions(file, permissions);
        return [file] { fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write); };
    };
}
#endif

struct LoadKind {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::u16string expected;
    Condition condition = Nothing;
    LoadRun run = InThisProcess;
    int writtenYear = 2001;
};

const std::vector<std::uint8_t> kImage = RomImage(2, 6, {0x11, 0x14, 0x19, 0x91}, 0x02, false, 4096);

std::vector<LoadKind> LoadKinds() {
    std::vector<LoadKind> kinds = {
        {"a load that completes", kImage, u"(loaded)"},
        {"a load of a file shorter than a header", RomImage(1, 4, {}, 0x07, false, 20), u"(loaded)"},
        {"a load of a file longer than the buffer", RomImage(1, 4, {}, 0x07, false, kRomBufferSize + 1000),
         u"(loaded)"},
        {"the date step fails: written before 1980", kImage, u"Invalid argument to date encode", Nothing,
         InThisProcess, 1979},
#ifdef _WIN32
        {"a file marked read-only loads", kImage, u"(loaded)",
         [](const fs::path& file) -> std::function<void()> {
             SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
             return [file] { SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL); };
         }},
        {"the size query fails: held open sharing nothing", kImage, u"I/O error 32", HeldOpen(0)},
        {"the reading open fails: held open sharing reading and writing", kImage, u"",
         HeldOpen(FILE_SHARE_READ | FILE_SHARE_WRITE), CannotOpen},
#else
        {"a file nobody may write loads", kImage, u"(loaded)",
         WithPermissions(fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)},
        {"the size query fails: no free file descriptor", kImage, u"Too many open files", Nothing,
         WithNoFreeDescriptor},
#endif
    };
#ifndef _WIN32
    if (testing::CanRunUnprivileged())
        kinds.push_back({"the size query fails: the user may not read the file", kImage, u"File access denied",
                         WithPermissions(fs::perms::none), Unprivileged});
    else
        std::printf("[  SKIPPED ] a load of a file the user may not read: running as root, and there is no user "
                    "nobody to become\n");
#endif
    return kinds;
}

fs::file_time_type InYear(int year) {
    using namespace std::chrono;
    const sys_days day = sys_days{std::chrono::year{year} / March / 4};
    return file_clock::from_sys(time_point_cast<system_clock::duration>(day + hours{10}));
}

TEST(UnchangedFile, NoKindOfLoadChangesTheFile) {
    TempFolder folder;
    fs::permissions(folder.path(), fs::perms::all);
    for (const auto& kind : LoadKinds()) {
        SCOPED_TRACE(kind.name);
        const fs::path file = folder.Write("image.img", kind.bytes);
        fs::last_write_time(file, InYear(kind.writtenYear));
        const FileState before = StateOf(file);

        const auto undo = kind.condition(file);
        EXPECT_TRUE(kind.run(file, kind.expected)) << "the load did not end as expected";
        undo();

        EXPECT_TRUE(StateOf(file) == before) << "the file changed";
        fs::remove(file);
    }
}

}  // namespace
}  // namespace quenlow
