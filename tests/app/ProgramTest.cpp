// The program itself, started as a user starts it: its windows at start-up,
// its one taskbar entry, its start folder, and the three ways it ends.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/GuiTesting.h"
#include "tests/support/TempFolder.h"
#include "win32/Handles.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::PumpUntil;
using testing::TextOf;

// The program of this build, found beside the tests.
std::wstring ProgramPath() {
    const fs::path tests = fs::path(testing::ThisProgram()).parent_path();
    return (tests / QUENLOW_PROGRAM_FROM_TESTS).lexically_normal().wstring();
}

struct WindowSearch {
    DWORD process;
    const wchar_t* className;
    HWND found = nullptr;
};

BOOL CALLBACK FindWindowOfProcess(HWND window, LPARAM found) {
    auto* search = reinterpret_cast<WindowSearch*>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (owner != search->process || std::wstring(name) != search->className) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WindowOf(DWORD process, const wchar_t* className) {
    WindowSearch search{process, className};
    EnumWindows(&FindWindowOfProcess, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ChildSearch {
    const wchar_t* className;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectChildOfClass(HWND window, LPARAM found) {
    auto* search = reinterpret_cast<ChildSearch*>(found);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, search->className) == 0) search->found.push_back(window);
    return TRUE;
}

// The children of `parent` of one window class, in the keyboard order.
std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* className) {
    ChildSearch search{className, {}};
    EnumChildWindows(parent, &CollectChildOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Text of another process's control, through the system's marshalling.
std::wstring ControlText(HWND control) {
    wchar_t text[512] = {};
    SendMessageTimeoutW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    return text;
}

// The program running in `folder`, with a command line it must ignore.
class RunningProgram {
public:
    explicit RunningProgram(const fs::path& folder) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring line = L"\"" + ProgramPath() + L"\" C:\\nowhere\\ignored.img --help";
        EXPECT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                                   &startup, &info_));
        process_ = win32::UniqueHandle(info_.hProcess);
        thread_ = win32::UniqueHandle(info_.hThread);
        PumpUntil([&] {
            Form1 = WindowOf(info_.dwProcessId, L"TForm1");
            Main = WindowOf(info_.dwProcessId, L"TMain");
            return Form1 != nullptr && Main != nullptr && IsWindowVisible(Form1);
        });
        // Acts only once the program answers messages, as a user's clicks
        // wait for it. Its start window shows before that, and a thread that
        // has not asked for a message for 5 s counts as hung: on a slow
        // machine the queries of the buttons' texts (SMTO_ABORTIFHUNG) then
        // came back empty, and no button was found to click.
        if (Form1 != nullptr) SendMessageTimeoutW(Form1, WM_NULL, 0, 0, SMTO_NORMAL, 120000, nullptr);
        application = Form1 != nullptr ? GetWindow(Form1, GW_OWNER) : nullptr;
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    ~RunningProgram() {
        if (process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(process_.get(), 2);
    }

    DWORD uiThread() const { return GetWindowThreadProcessId(Form1, nullptr); }
    HWND Button(HWND form, const wchar_t* text) const {
        for (HWND button : ChildrenOfClass(form, L"Button"))
            if (ControlText(button) == text) return button;
        return nullptr;
    }

    // Clicks btnCho and answers the open dialog with `name`; empty cancels.
    void Choose(const std::wstring& name) {
        const testing::DialogWatcher watcher({[&](HWND dialog) { testing::ChooseInOpenDialog(dialog, name); }},
                                             uiThread());
        PostMessageW(Button(Form1, L"Choose ROM file"), BM_CLICK, 0, 0);
        // The dialog's first opening loads its library: seconds on a slow machine.
        EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(Main) && !IsWindowVisible(Form1); },
                              std::chrono::seconds(60)));
    }

    // Waits for the program to end; its exit code, or -1 if it goes on.
    int Ended() {
        if (WaitForSingleObject(process_.get(), 20000) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
    }

    HWND Form1 = nullptr;
    HWND Main = nullptr;
    HWND application = nullptr;

private:
    PROCESS_INFORMATION info_{};
    win32::UniqueHandle process_;
    win32::UniqueHandle thread_;
};

// Each window is centred on the screen when it is first shown.
void ExpectCentred(HWND form) {
    RECT window;
    GetWindowRect(form, &window);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(form, MONITOR_DEFAULTTOPRIMARY), &monitor);
    EXPECT_LE(std::abs((window.left + window.right) - (monitor.rcMonitor.left + monitor.rcMonitor.right)), 1);
    EXPECT_LE(std::abs((window.top + window.bottom) - (monitor.rcMonitor.top + monitor.rcMonitor.bottom)), 1);
}

TEST(Program, StartsOnTheStartWindowWithOneTaskbarEntry) {
    const testing::TempFolder folder;
    RunningProgram program(folder.path());
    ASSERT_NE(program.Form1, nullptr);
    EXPECT_TRUE(IsWindowVisible(program.Form1));
    EXPECT_FALSE(IsWindowVisible(program.Main));
    EXPECT_EQ(TextOf(program.Form1), L"Atari Quenlow");
    EXPECT_EQ(TextOf(program.Main), L"Atari Quenlow. Version 2.9.5");

    // The taskbar lists unowned visible windows without WS_EX_TOOLWINDOW, and
    // owned ones only with WS_EX_APPWINDOW: the application's window alone.
    ASSERT_NE(program.application, nullptr);
    EXPECT_EQ(GetWindow(program.Main, GW_OWNER), program.application);
    EXPECT_EQ(GetWindow(program.application, GW_OWNER), nullptr);
    EXPECT_TRUE(IsWindowVisible(program.application));
    EXPECT_EQ(TextOf(program.application), L"Quenlow");
    EXPECT_FALSE(GetWindowLongPtrW(program.application, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    // Wine answers no icon query across processes; the windows' icons are
    // checked in the windows' own tests, the program file's by its checks.
    for (HWND form : {program.Form1, program.Main})
        EXPECT_FALSE(GetWindowLongPtrW(form, GWL_EXSTYLE) & WS_EX_APPWINDOW);

    ExpectCentred(program.Form1);
    program.Choose(L"");
    ExpectCentred(program.Main);
}

TEST(Program, TheFirstDialogOpensInTheFolderTheProgramStartedIn) {
    const testing::TempFolder folder;
    folder.Write("tos104uk.img", testing::RomImage(1, 4, {0x04, 0x06, 0x19, 0x89}, 0x07, false));
    RunningProgram program(folder.path());
    // A bare name is taken from the folder the dialog opened in.
    program.Choose(L"tos104uk.img");
    const std::vector<HWND> edits = ChildrenOfClass(program.Main, L"Edit");
    ASSERT_EQ(edits.size(), 7u);
    EXPECT_EQ(ControlText(edits[0]), L"tos104uk.img");  // TName
    EXPECT_EQ(ControlText(edits[1]), L"1.04");          // tVer
}

TEST(Program, ExitAndBothCloseBoxesEndTheProcess) {
    enum How { kExit, kDetailsCloseBox, kStartCloseBox };
    const struct {
        const char* label;
        How how;
    } cases[] = {{"Exit", kExit}, {"details close box", kDetailsCloseBox}, {"start close box", kStartCloseBox}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const testing::TempFolder folder;
        RunningProgram program(folder.path());
        ASSERT_NE(program.Form1, nullptr);
        if (c.how != kStartCloseBox) program.Choose(L"");
        switch (c.how) {
            case kExit:
                PostMessageW(program.Button(program.Main, L"Exit"), BM_CLICK, 0, 0);
                break;
            case kDetailsCloseBox:
                PostMessageW(program.Main, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case kStartCloseBox:
                PostMessageW(program.Form1, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
        }
        EXPECT_EQ(program.Ended(), 0);
    }
}

}  // namespace
}  // namespace quenlow
