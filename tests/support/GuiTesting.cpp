/*
 * Drives and inspects Win32 windows from a test. A modal dialog blocks the thread that opens it,
 * so DialogWatcher polls that thread's windows from a second thread and hands each new dialog to
 * the next answer in its list. Answers can use the message box and open dialog helpers here, which
 * post the closing command after their other work. PumpUntil serves the case without a modal loop,
 * where the test's own thread must dispatch messages while it waits.
 */
#include "tests/support/GuiTesting.h"

#include <commdlg.h>
#include <dlgs.h>

#include "win32/Handles.h"

namespace quenlow::testing {

// `done` is tested before the deadline, so a condition that already holds succeeds even with a
// zero timeout.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        // Input ends the wait early; the 20 ms limit makes sure that a condition which changes
        // without a message is noticed too.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<long long>(left.count(), 20)),
                                  QS_ALLINPUT);
        PumpPending();
    }
    return true;
}

void PumpPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is dropped, so a window that posts it on closing does not end the pumping.
        if (message.message == WM_QUIT) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

std::wstring TextOf(HWND window) {
    // The reported length leaves out the NUL, hence the extra character; the second resize cuts
    // the text to what was really copied.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

SeenBox AnswerMessageBox(HWND box, const std::vector<HWND>& windowsToCheck) {
    SeenBox seen;
    seen.caption = TextOf(box);
    seen.text = TextOf(GetDlgItem(box, 0xFFFF));
    // The icon part is number 1088 in Wine's message box and 20 in Windows'.
    const HICON errorIcon = LoadIconW(nullptr, IDI_ERROR);
    for (int id : {1088, 20}) {
        const HWND icon = GetDlgItem(box, id);
        if (icon != nullptr && reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0)) == errorIcon)
            seen.errorIcon = true;
    }
    seen.onlyOk = IsWindowVisible(GetDlgItem(box, IDOK)) != FALSE;
    for (int id : {IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO}) {
        const HWND button = GetDlgItem(box, id);
        if (button != nullptr && IsWindowVisible(button)) seen.onlyOk = false;
    }
    // Read while the box is still up, because closing a modal box enables its owner again.
    for (HWND window : windowsToCheck)
        if (IsWindowEnabled(window)) seen.enabledWindows.push_back(window);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return seen;
}

namespace {

struct DialogSearch {
    HWND found = nullptr;
};

BOOL CALLBACK FindDialog(HWND window, LPARAM search) {
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    // #32770 is the system's window class for dialogs, message boxes included. Returning FALSE
    // ends the enumeration at the first visible one.
    if (IsWindowVisible(window) && std::wstring(name) == L"#32770") {
        reinterpret_cast<DialogSearch*>(search)->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

HWND VisibleDialogOf(DWORD thread) {
    DialogSearch search;
    EnumThreadWindows(thread, &FindDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The stop event is manual-reset: once set it stays set, so every later wait in Watch ends at
// once.
DialogWatcher::DialogWatcher(std::vector<Answer> answers, DWORD thread)
    : answers_(std::move(answers)), thread_(thread), stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    watcher_ = std::thread([this] { Watch(); });
}

// The join waits for an answer that is still running; answers whose dialog never came are dropped.
DialogWatcher::~DialogWatcher() {
    SetEvent(stop_.get());
    watcher_.join();
}

void DialogWatcher::Watch() {
    HWND previous = nullptr;
    for (const Answer& answer : answers_) {
        HWND dialog = nullptr;
        // Polls until the next dialog shows; the previous one must be gone.
        while (WaitForSingleObject(stop_.get(), 5) == WAIT_TIMEOUT) {
            dialog = VisibleDialogOf(thread_);
            if (dialog != nullptr && (dialog != previous || !IsWindow(previous))) break;
            // Cleared so that a stop during the next wait leaves the loop with null and ends the
            // thread, instead of answering the old dialog again.
            dialog = nullptr;
        }
        if (dialog == nullptr) return;
        answer(dialog);
        ++answered_;
        previous = dialog;
        // The closing command may only have been posted, so the dialog can outlive its answer; the
        // next search starts once it is hidden or destroyed.
        while (IsWindow(dialog) && IsWindowVisible(dialog) && WaitForSingleObject(stop_.get(), 5) == WAIT_TIMEOUT) {
        }
    }
}

namespace {

HWND FileNameBox(HWND dialog) {
    const HWND box = GetDlgItem(dialog, cmb13);
    return box != nullptr ? box : GetDlgItem(dialog, edt1);
}

}  // namespace

std::wstring FileNameInOpenDialog(HWND dialog) {
    return TextOf(FileNameBox(dialog));
}

int FilterOfOpenDialog(HWND dialog) {
    return static_cast<int>(SendMessageW(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0));
}

// An empty name cancels the dialog. The command is posted, so the caller is not held up by
// whatever the dialog does on OK.
void ChooseInOpenDialog(HWND dialog, const std::wstring& name) {
    if (name.empty()) {
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    SetWindowTextW(FileNameBox(dialog), name.c_str());
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
}

std::wstring FolderOfOpenDialog(HWND dialog) {
    std::wstring folder(32768, L'\0');
    const auto length =
        SendMessageW(dialog, CDM_GETFOLDERPATH, folder.size(), reinterpret_cast<LPARAM>(folder.data()));
    // The returned length counts the NUL and is negative on failure: "C:\" gives 4 and keeps 3
    // characters, a failure gives an empty string.
    folder.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return folder;
}

void SelectOpenDialogFilter(HWND dialog, int index) {
    const HWND filters = GetDlgItem(dialog, cmb1);
    SendMessageW(filters, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL does not notify the parent, so the dialog is told of the choice by hand.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(filters));
}

// The value is stored for the user and outlasts this process. Zero deletes it and does not bring
// back an earlier setting.
void SetLogPixelsForNewProcesses(DWORD dpi) {
    if (dpi == 0)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
    else
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi);
}

// Returns the exit code, -2 when the process cannot be started, or -1 when it is terminated after
// the timeout.
int RunAndWait(const std::wstring& commandLine, std::chrono::milliseconds timeout) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, so it gets a copy.
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return -2;
    const win32::UniqueHandle processHandle(process.hProcess);
    const win32::UniqueHandle threadHandle(process.hThread);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        return -1;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    return static_cast<int>(code);
}

std::wstring ThisProgram() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

}  // namespace quenlow::testing
