#include "inspect/system/OutputFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>

#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/Text.h"
#include "tests/support/TempFolder.h"
#include "win32/Handles.h"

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

// The attributes a user sees, or that keep a file from them.
constexpr DWORD kShown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_READONLY |
                         FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

// What the user finds in a folder: each entry's bytes and shown attributes.
struct Found {
    Bytes bytes;
    DWORD attributes = 0;
    bool operator==(const Found&) const = default;
};
using Listing = std::map<std::string, Found>;

std::ostream& operator<<(std::ostream& out, const Found& found) {
    out << found.bytes.size() << " bytes";
    if (!found.bytes.empty()) out << " of 0x" << std::hex << int{found.bytes[0]};
    return out << ", attributes 0x" << std::hex << found.attributes << std::dec;
}

Listing ListingOf(const fs::path& folder) {
    Listing listing;
    for (const auto& name : testing::NamesIn(folder)) {
        Found& found = listing[name];
        found.attributes = GetFileAttributesW((folder / name).c_str()) & kShown;
        if (!(found.attributes & FILE_ATTRIBUTE_DIRECTORY)) found.bytes = testing::ReadFile(folder / name);
    }
    return listing;
}

fs::path WriteWithAttributes(const TempFolder& folder, const std::string& name, const Bytes& bytes, DWORD attributes) {
    const auto file = folder.Write(name, bytes);
    SetFileAttributesW(file.c_str(), attributes);
    return file;
}

// The write's seams for the length of a test.
class SeamsSet {
public:
    explicit SeamsSet(const detail::WriteSeams& seams) { detail::SetWriteSeams(seams); }
    ~SeamsSet() { detail::SetWriteSeams({}); }
    SeamsSet(const SeamsSet&) = delete;
    SeamsSet& operator=(const SeamsSet&) = delete;
};

// Written files look like any other: no hidden or temporary attribute left
// from the temporary file they were, whatever the file they replace had.
TEST(OutputFilesWin32, WrittenFilesHaveNormalAttributes) {
    const struct {
        const char* label;
        bool old;
        DWORD oldAttributes;
    } cases[] = {
        {"new files", false, 0},
        {"replacing normal files", true, FILE_ATTRIBUTE_NORMAL},
        {"replacing hidden files", true, FILE_ATTRIBUTE_HIDDEN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        if (c.old) {
            WriteWithAttributes(folder, "tos-HI.bin", Bytes(5, 0x01), c.oldAttributes);
            WriteWithAttributes(folder, "tos-LO.bin", Bytes(5, 0x01), c.oldAttributes);
        }
        WriteAllOrNothing({{(folder / "tos-HI.bin").u16string(), Bytes(1000, 0x11)},
                           {(folder / "tos-LO.bin").u16string(), Bytes(1000, 0x22)}},
                          c.old);
        EXPECT_EQ(ListingOf(folder.path()),
                  (Listing{{"tos-HI.bin", {Bytes(1000, 0x11)}}, {"tos-LO.bin", {Bytes(1000, 0x22)}}}));
        for (const char* name : {"tos-HI.bin", "tos-LO.bin"}) {
            const DWORD attributes = GetFileAttributesW((folder / name).c_str());
            EXPECT_EQ(attributes & ~(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL), 0u)
                << name << std::hex << attributes;
        }
    }
}

// A set whose first files are in place when a later one cannot be: the new
// files go, and the ones they replaced are back as they were.
TEST(OutputFilesWin32, AReplacingSetThatFailsHalfWayLeavesTheFolderAsItWas) {
    const struct {
        const char* label;
        std::function<void(const TempFolder&)> makeLo;
        bool holdLo;  // another program has LO open, sharing nothing
        const char* error;
    } cases[] = {
        {"LO is a folder", [](const TempFolder& folder) { fs::create_directory(folder / "tos206-LO.bin"); }, false,
         "tos206-LO.bin is a folder, not a file: name a file"},
        {"LO is read-only",
         [](const TempFolder& folder) {
             WriteWithAttributes(folder, "tos206-LO.bin", Bytes(7, 0x77), FILE_ATTRIBUTE_READONLY);
         },
         false, "tos206-LO.bin is read-only: make it writable or name another file"},
        {"LO is open in another program",
         [](const TempFolder& folder) { folder.Write("tos206-LO.bin", Bytes(7, 0x77)); }, true, "cannot replace "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        WriteWithAttributes(folder, "tos206-HI.bin", Bytes(100, 0x11), FILE_ATTRIBUTE_HIDDEN);
        c.makeLo(folder);
        const Listing before = ListingOf(folder.path());
        std::string error;
        {
            const win32::UniqueHandle held(c.holdLo ? CreateFileW((folder / "tos206-LO.bin").c_str(), GENERIC_READ, 0,
                                                                  nullptr, OPEN_EXISTING, 0, nullptr)
                                                    : INVALID_HANDLE_VALUE);
            ASSERT_EQ(bool(held), c.holdLo);
            error = WriteErrorOf([&] {
                WriteAllOrNothing({{(folder / "tos206-EVEN.bin").u16string(), Bytes(50, 0x44)},
                                   {(folder / "tos206-HI.bin").u16string(), Bytes(50, 0x55)},
                                   {(folder / "tos206-LO.bin").u16string(), Bytes(50, 0x66)}},
                                  true);
            });
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find("tos206-LO.bin"), std::string::npos) << error;
        EXPECT_EQ(ListingOf(folder.path()), before);
        SetFileAttributesW((folder / "tos206-LO.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// Windows opens a device for these names in any folder and with any ending,
// and for every "\\.\" path: none is written to or replaced, with or
// without `replace`, and the refusal says what it is.
TEST(OutputFilesWin32, ADeviceIsNeverWrittenTo) {
    TempFolder folder;
    const std::u16string inFolder = (folder / "").u16string();
    for (const std::u16string& device : {std::u16string(u"NUL"), std::u16string(u"CON"), std::u16string(u"com1"),
                                         std::u16string(u"LPT1.bin"), std::u16string(u"AUX.img"),
                                         std::u16string(u"PRN"), inFolder + u"nul.img", inFolder + u"CON",
                                         std::u16string(u"\\\\.\\NUL"), std::u16string(u"//./nul")}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(Utf8(device) + (replace ? ", replacing" : ""));
            const std::string error = WriteErrorOf([&] {
                WriteAllOrNothing({{(folder / "tos-HI.bin").u16string(), Bytes(10, 0x11)}, {device, Bytes(10, 0x22)}},
                                  replace);
            });
            EXPECT_EQ(error, Utf8(device) + " is a device, not a file: name a file");
            EXPECT_EQ(ListingOf(folder.path()), Listing{}) << "nothing of the set is written";
        }
    }
}

// The read-only attribute is how a user keeps a file: it is not replaced,
// asked or not, and the refusal says so; so for one made read-only between
// the check and the renames, which is put back as it was.
TEST(OutputFilesWin32, AReadOnlyFileIsNeverReplaced) {
    static fs::path kept;
    for (const bool meanwhile : {false, true}) {
        for (const bool replace : {false, true}) {
            if (meanwhile && !replace) continue;  // without replacing, a file there is refused at the check
            SCOPED_TRACE(::testing::Message() << (meanwhile ? "made read-only meanwhile" : "read-only")
                                              << (replace ? ", replacing" : ""));
            TempFolder folder;
            kept = WriteWithAttributes(folder, "tos.img", Bytes(10, 0x01),
                                       meanwhile ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY);
            void (*const makeReadOnly)(detail::WriteStep, std::size_t) = [](detail::WriteStep step, std::size_t) {
                if (step == detail::WriteStep::Written) SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_READONLY);
            };
            const SeamsSet seams({meanwhile ? makeReadOnly : nullptr});
            const std::string error =
                WriteErrorOf([&] { WriteAllOrNothing({{kept.u16string(), Bytes(20, 0x02)}}, replace); });
            EXPECT_EQ(error, kept.string() + " is read-only: make it writable or name another file");
            EXPECT_EQ(ListingOf(folder.path()), (Listing{{"tos.img", {Bytes(10, 0x01), FILE_ATTRIBUTE_READONLY}}}));
            SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
}

// Another program puts a folder where a file of the set was, between the
// check and the renames: the folder stays, with what it holds.
TEST(OutputFilesWin32, AFolderSwappedInAfterTheCheckIsLeftAsItIs) {
    TempFolder folder;
    static fs::path target;
    target = folder.Write("tos.img", Bytes(10, 0x01));
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
        if (step != detail::WriteStep::Written) return;
        fs::remove(target);
        fs::create_directory(target);
        std::ofstream(target / "inside.txt") << "xyz";
    }});
    const std::string error = WriteErrorOf([&] { WriteAllOrNothing({{target.u16string(), Bytes(20, 0x02)}}, true); });
    EXPECT_EQ(error, target.string() + " is a folder, not a file: name a file");
    EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos.img"});
    EXPECT_EQ(testing::NamesIn(target), std::vector<std::string>{"inside.txt"});
}

// Another program makes the second file of the set between the check and
// the renames: its file stays as it made it, and none of ours is left.
TEST(OutputFilesWin32, AFileMadeAfterTheCheckIsNotReplaced) {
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
    EXPECT_EQ(ListingOf(folder.path()), (Listing{{"tos-LO.bin", {Bytes{'t', 'h', 'e', 'i', 'r', 's'}}}}));
}

// An earlier run that ended without its clean-up (a power cut, a process
// killed from the task manager) left files with the names this run draws first.
TEST(OutputFilesWin32, StaleFilesNamedLikeOursDoNotBlockTheWrite) {
    TempFolder folder;
    static unsigned drawn;
    static std::vector<std::string> ours;
    static fs::path where;
    where = folder.path();
    ours.clear();
    const SeamsSet seams({[](detail::WriteStep step, std::size_t) {
                              if (step != detail::WriteStep::Written && step != detail::WriteStep::Committed) return;
                              for (const auto& name : testing::NamesIn(where))
                                  if (name != "a.bin" && name != "b.bin") ours.push_back(name);
                          },
                          [] { return std::uint64_t{drawn++}; }});
    const auto a = folder / "a.bin", b = folder / "b.bin";
    folder.Write("a.bin", Bytes(10, 0x01));
    folder.Write("b.bin", Bytes(10, 0x02));
    drawn = 0;
    WriteAllOrNothing({{a.u16string(), Bytes(10, 0x03)}, {b.u16string(), Bytes(10, 0x04)}}, true);
    ASSERT_EQ(ours.size(), 4u) << "two temporary files, then two replaced files kept aside";
    const std::size_t stale = ours.size();
    Listing expected;
    for (const auto& name : ours) {
        folder.Write(name, Bytes(1, 0xEE));
        expected[name] = {Bytes(1, 0xEE)};
    }

    drawn = 0;
    WriteAllOrNothing({{a.u16string(), Bytes(10, 0x05)}, {b.u16string(), Bytes(10, 0x06)}}, true);
    EXPECT_GT(drawn, stale) << "the stale names were drawn first";
    expected["a.bin"] = {Bytes(10, 0x05)};
    expected["b.bin"] = {Bytes(10, 0x06)};
    EXPECT_EQ(ListingOf(folder.path()), expected);
}

// The helper program beside this test program.
std::wstring ChildProgram() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (fs::path(self).parent_path() / "output-files-child.exe").wstring();
}

win32::UniqueHandle Start(std::wstring commandLine, DWORD flags) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup,
                        &process))
        return {};
    CloseHandle(process.hThread);
    return win32::UniqueHandle(process.hProcess);
}

DWORD ExitCodeOf(HANDLE process) {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
}

// A child process with a console of its own writes a set and stops at one
// step; a second one joins that console and presses Ctrl+C there, the event
// a user's key press makes. Until the whole set is in place the folder goes
// back to what it was; after that, the replaced files go.
TEST(OutputFilesWin32, ACtrlCAtAnyStepLeavesTheFolderAsBeforeOrAsAfter) {
    using detail::WriteStep;
    const struct {
        WriteStep step;
        std::size_t index;
        bool replace, setInPlace;
        bool intoNewFolder = false;  // the set goes into a folder made for it
    } cases[] = {
        {WriteStep::Writing, 1, false, false},   {WriteStep::Written, 0, false, false},
        {WriteStep::Placed, 0, false, false},    {WriteStep::Writing, 0, true, false},
        {WriteStep::MovedAside, 0, true, false}, {WriteStep::Placed, 0, true, false},
        {WriteStep::Placed, 1, true, false},     {WriteStep::Committed, 0, true, true},
        {WriteStep::Placed, 0, false, false, true},
    };
    const std::wstring child = ChildProgram();
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << NameOf(c.step) << " of file " << c.index
                                          << (c.replace ? ", replacing" : "") << (c.intoNewFolder ? ", into a new folder" : ""));
        TempFolder folder;
        WriteWithAttributes(folder, "a.bin", Bytes(10, 0x01), FILE_ATTRIBUTE_HIDDEN);
        const Listing before = ListingOf(folder.path());
        // The set replaces a.bin, or leaves it be.
        const auto into = c.intoNewFolder ? folder / "new" : folder.path();
        const auto first = into / (c.replace ? "a.bin" : "c.bin"), second = into / "b.bin";
        const std::wstring eventName =
            L"quenlow-output-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++row);
        const win32::UniqueHandle stopped(CreateEventW(nullptr, TRUE, FALSE, eventName.c_str()));
        ASSERT_TRUE(stopped);
        const win32::UniqueHandle writer =
            Start(L"\"" + child + L"\" write \"" + first.wstring() + L"\" \"" + second.wstring() + L"\" " +
                      std::to_wstring(static_cast<int>(c.step)) + L" " + std::to_wstring(c.index) + L" " +
                      (c.replace ? L"1 " : L"0 ") + eventName + (c.intoNewFolder ? L" \"" + into.wstring() + L"\"" : L""),
                  CREATE_NEW_CONSOLE);
        ASSERT_TRUE(writer) << GetLastError();
        const HANDLE either[] = {stopped.get(), writer.get()};
        ASSERT_EQ(WaitForMultipleObjects(2, either, FALSE, INFINITE), WAIT_OBJECT_0)
            << "the child ended before the step, with " << ExitCodeOf(writer.get());

        const win32::UniqueHandle presser =
            Start(L"\"" + child + L"\" ctrl-c " + std::to_wstring(GetProcessId(writer.get())), DETACHED_PROCESS);
        ASSERT_TRUE(presser) << GetLastError();
        WaitForSingleObject(presser.get(), INFINITE);
        EXPECT_EQ(ExitCodeOf(presser.get()), 0u) << "Ctrl+C could not be pressed in the child's console";
        // A guard, not a measure: the child waits for Ctrl+C without end.
        if (WaitForSingleObject(writer.get(), 60'000) != WAIT_OBJECT_0) {
            TerminateProcess(writer.get(), 1);
            WaitForSingleObject(writer.get(), INFINITE);
            ADD_FAILURE() << "Ctrl+C did not end the child";
        }
        // Windows ends the process with STATUS_CONTROL_C_EXIT, Wine 8 with 0;
        // the child's own codes, for a write that ended, are 10 and over.
        const DWORD code = ExitCodeOf(writer.get());
        EXPECT_TRUE(code == STATUS_CONTROL_C_EXIT || code == 0) << std::hex << code;
        const Listing after =
            c.setInPlace ? Listing{{"a.bin", {Bytes(20, 0x02)}}, {"b.bin", {Bytes(30, 0x03)}}} : before;
        EXPECT_EQ(ListingOf(folder.path()), after);
        EXPECT_FALSE(fs::exists(folder / "new"));
    }
}

}  // namespace
}  // namespace quenlow
