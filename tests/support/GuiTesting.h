#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "win32/Handles.h"

// Helpers for tests that drive real windows under Wine: a message pump with a
// deadline instead of sleeps, and a watcher thread that answers the modal
// dialogs (message boxes, the open dialog) that a handler shows.
namespace quenlow::testing {

using namespace std::chrono_literals;

// Dispatches this thread's messages until `done` holds or `timeout` passes;
// returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

// Dispatches the messages already waiting.
void PumpPending();

std::wstring TextOf(HWND window);

// What a message box showed.
struct SeenBox {
    std::wstring caption;
    std::wstring text;
    bool errorIcon = false;
    bool onlyOk = false;
    std::vector<HWND> enabledWindows;  // of those the test asked about
};

// Reads a message box and presses its OK button.
SeenBox AnswerMessageBox(HWND box, const std::vector<HWND>& windowsToCheck);

// From a thread of its own, hands each dialog box (#32770) that becomes
// visible on `thread` to the next of `answers`, in turn, until destroyed.
class DialogWatcher {
public:
    using Answer = std::function<void(HWND dialog)>;

    explicit DialogWatcher(std::vector<Answer> answers, DWORD thread = GetCurrentThreadId());
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;
    ~DialogWatcher();

    // How many dialogs were answered so far.
    int answered() const { return answered_; }

private:
    void Watch();

    std::vector<Answer> answers_;
    DWORD thread_;
    win32::UniqueHandle stop_;  // owned: set when the watcher is to end
    std::atomic<int> answered_{0};
    std::thread watcher_;
};

// Finds a visible dialog box of `thread`, or nullptr.
HWND VisibleDialogOf(DWORD thread);

// Drives the system's open dialog: types `name` into its file-name box and
// confirms. An empty name cancels instead.
void ChooseInOpenDialog(HWND dialog, const std::wstring& name);

// The folder that the open dialog shows.
std::wstring FolderOfOpenDialog(HWND dialog);

// The text of the open dialog's file-name box.
std::wstring FileNameInOpenDialog(HWND dialog);

// The open dialog's selected filter entry, from 0.
int FilterOfOpenDialog(HWND dialog);

// Selects entry `index` (from 0) of the open dialog's filter list, as a
// user's click does.
void SelectOpenDialogFilter(HWND dialog, int index);

// Sets HKCU\Control Panel\Desktop LogPixels for processes started from now
// on; 0 deletes the value, which gives back 96 dots per inch.
void SetLogPixelsForNewProcesses(DWORD dpi);

// Starts `commandLine` and waits for it to end; returns its exit code, or
// -1 when it did not end within `timeout` (it is then ended).
int RunAndWait(const std::wstring& commandLine, std::chrono::milliseconds timeout);

// The full path of this test program.
std::wstring ThisProgram();

}  // namespace quenlow::testing
