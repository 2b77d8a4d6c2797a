#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "win32/Handles.h"

namespace quenlow::win32 {

class Form;

// Turns a failure into the text its error box shows, before the full-stop
// rule. The program hands the application one that knows its own errors.
using FailureDescriber = std::u16string (*)(std::exception_ptr failure);

// The text of a failure the layer itself knows: a standard exception's
// message, or a fixed text for anything else.
std::u16string FailureText(std::exception_ptr failure);

// The program's application object: its title, its one taskbar entry, its
// forms, the message loop, and the default error box that shows every
// failure of an event handler. There is one per program.
class Application {
public:
    // `icon` is the resource number of the program's icon; 0 for none.
    explicit Application(int icon = 0, FailureDescriber describe = &FailureText);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    ~Application();

    static Application& Current();

    void SetTitle(std::u16string title);
    const std::u16string& title() const { return title_; }

    // The window that stands for the program on the taskbar and owns the
    // forms, so that no form has a taskbar entry of its own.
    HWND window() const { return window_.get(); }
    HICON icon() const { return icon_.get(); }

    // The first form is the main form: closing it ends the program.
    void AddForm(Form& form);
    void RemoveForm(Form& form);
    Form* mainForm() const { return forms_.empty() ? nullptr : forms_.front(); }

    // Shows the main form and dispatches messages until Terminate; the other
    // forms make their parts once the main form has painted.
    void Run();
    // Hands one message taken from the queue where the loop sends it: a key
    // to the active form's shortcuts first, then to the dialog keys, then to
    // the window it is for.
    void Deliver(MSG& message);
    void Terminate();
    bool terminated() const { return terminated_; }

    // The default error box: the failure's text with the full-stop rule,
    // captioned with the title, error icon, one OK button, modal to every
    // window of the program. Returns once the user has closed it.
    void ShowException(std::exception_ptr failure) noexcept;

    // Minimising any form minimises the program: the forms that show are
    // hidden, and come back when the taskbar entry is restored.
    void Minimize();
    void Restore();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND ShowingForm() const;
    // Hands a key message to the active form's shortcuts.
    bool TakenAsShortcut(HWND active, const MSG& message) const;

    FailureDescriber describe_;
    std::u16string title_;
    UniqueIcon icon_;       // owned
    UniqueIcon smallIcon_;  // owned
    UniqueWindow window_;   // owned
    std::vector<Form*> forms_;           // borrowed, in order of creation
    std::vector<HWND> hiddenByMinimize_;  // borrowed
    bool terminated_ = false;
};

// Hands a failure that reached a window procedure to the application's
// error box; without an application object there is no box to show.
void ShowHandlerFailure(std::exception_ptr failure) noexcept;

}  // namespace quenlow::win32
