#include "win32/Application.h"

#include <algorithm>
#include <stdexcept>

#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"
#include "win32/Form.h"
#include "win32/WindowClass.h"

namespace quenlow::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"TApplication";

Application* current = nullptr;

UniqueIcon LoadIconOfSize(int resource, int size) {
    if (resource == 0) return {};
    return UniqueIcon(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(resource), IMAGE_ICON, size, size, 0)));
}

// Disables the program's other windows while a modal box shows, and enables
// them again afterwards.
class OtherWindowsDisabled {
public:
    OtherWindowsDisabled() {
        EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(this));
        if (failure_) {
            Enable();
            std::rethrow_exception(failure_);
        }
    }
    OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
    OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;
    ~OtherWindowsDisabled() { Enable(); }

private:
    // Called by the system: no exception may leave it, so a failure to
    // remember a window ends the enumeration and is thrown afterwards.
    static BOOL CALLBACK DisableOne(HWND window, LPARAM self) noexcept {
        auto& disabling = *reinterpret_cast<OtherWindowsDisabled*>(self);
        if (!IsWindowEnabled(window) || GetParent(window) != nullptr) return TRUE;
        try {
            disabling.disabled_.push_back(window);
        } catch (...) {
            disabling.failure_ = std::current_exception();
            return FALSE;
        }
        EnableWindow(window, FALSE);
        return TRUE;
    }

    void Enable() noexcept {
        for (HWND window : disabled_) EnableWindow(window, TRUE);
        disabled_.clear();
    }

    std::vector<HWND> disabled_;
    std::exception_ptr failure_;
};

}  // namespace

std::u16string FailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return Utf16(error.what());
    } catch (...) {
        return u"Unknown failure";
    }
}

void ShowHandlerFailure(std::exception_ptr failure) noexcept {
    if (current != nullptr) current->ShowException(std::move(failure));
}

Application::Application(int icon, FailureDescriber describe)
    : describe_(describe),
      icon_(LoadIconOfSize(icon, GetSystemMetrics(SM_CXICON))),
      smallIcon_(LoadIconOfSize(icon, GetSystemMetrics(SM_CXSMICON))) {
    if (current != nullptr) throw std::logic_error("a second application object");
    RegisterWindowClass(kWindowClass, &Procedure, icon_.get(), smallIcon_.get());
    // A window of no size: only its taskbar entry is ever seen.
    window_.reset(CreateWindowExW(0, kWindowClass, L"", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                  GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window_) throw std::runtime_error("cannot create the application window");
    current = this;
}

Application::~Application() {
    current = nullptr;
}

Application& Application::Current() {
    if (current == nullptr) throw std::logic_error("no application object");
    return *current;
}

void Application::SetTitle(std::u16string title) {
    title_ = std::move(title);
    SetWindowTextW(window(), Wide(title_));
}

void Application::AddForm(Form& form) {
    forms_.push_back(&form);
}

void Application::RemoveForm(Form& form) {
    std::erase(forms_, &form);
}

void Application::Run() {
    ShowWindow(window(), SW_SHOWNA);
    if (mainForm() != nullptr) mainForm()->Show();
    bool othersMade = false;
    MSG message;
    while (!terminated_) {
        // The queue first runs dry once the main form has shown and painted:
        // the other forms make their parts then, while the user looks.
        if (!othersMade && !PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            othersMade = true;
            for (Form* form : forms_) form->MakeParts();
            continue;
        }
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
        Deliver(message);
    }
}

void Application::Deliver(MSG& message) {
    // Tab and the arrow keys move between the parts of the active form.
    const HWND active = GetActiveWindow();
    if (active != nullptr && TakenAsShortcut(active, message)) return;
    if (active != nullptr && IsDialogMessageW(active, &message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

bool Application::TakenAsShortcut(HWND active, const MSG& message) const {
    if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
    for (Form* form : forms_)
        if (form->handle() == active) return form->TakeShortcut(message);
    return false;
}

void Application::Terminate() {
    terminated_ = true;
    PostQuitMessage(0);
}

HWND Application::ShowingForm() const {
    for (const Form* form : forms_)
        if (IsWindowVisible(form->handle())) return form->handle();
    return nullptr;
}

void Application::ShowException(std::exception_ptr failure) noexcept {
    try {
        const std::u16string text = WithFullStop(describe_(failure));
        HWND owner = GetActiveWindow();
        if (owner == nullptr || owner == window()) owner = ShowingForm();
        const OtherWindowsDisabled modal;
        MessageBoxW(owner, Wide(text), Wide(title_), MB_ICONERROR | MB_OK);
    } catch (...) {
        // Out of memory while composing the box: nothing more can be shown.
    }
}

void Application::Minimize() {
    hiddenByMinimize_.clear();
    for (const Form* form : forms_) {
        if (IsWindowVisible(form->handle())) {
            hiddenByMinimize_.push_back(form->handle());
            ShowWindow(form->handle(), SW_HIDE);
        }
    }
    ShowWindow(window(), SW_MINIMIZE);
}

void Application::Restore() {
    ShowWindow(window(), SW_RESTORE);
    for (HWND form : hiddenByMinimize_) ShowWindow(form, SW_SHOW);
    if (!hiddenByMinimize_.empty()) SetForegroundWindow(hiddenByMinimize_.back());
    hiddenByMinimize_.clear();
}

LRESULT CALLBACK Application::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (current != nullptr && window == current->window()) return current->HandleMessage(message, wParam, lParam);
        return DefWindowProcW(window, message, wParam, lParam);
    } catch (...) {
        ShowHandlerFailure(std::current_exception());
        return 0;
    }
}

LRESULT Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_RESTORE && IsIconic(window())) {
                Restore();
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // The taskbar entry was chosen: the form that shows takes over.
            if (const HWND form = ShowingForm()) SetActiveWindow(form);
            return 0;
        case WM_CLOSE:
            // Closing the taskbar entry closes the main form.
            if (mainForm() != nullptr) mainForm()->Close();
            return 0;
    }
    return DefWindowProcW(window(), message, wParam, lParam);
}

}  // namespace quenlow::win32
