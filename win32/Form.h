#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win32/Application.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"
#include "win32/Layout.h"

namespace quenlow::win32 {

// A window of fixed size laid out from a FormDesign: single border, system
// menu with close box and minimise, no maximise, centred when first shown.
// It scales with the DPI of its monitor at creation and on WM_DPICHANGED.
// It is created hidden and owned by the application's window. Its parts,
// fonts, pictures and tooltip are made when first needed: when it shows,
// when a part is asked for, or when the application has shown its main form
// and has time, so that a hidden form costs the start-up no more than its
// window.
class Form {
public:
    Form(Application& application, const FormDesign& design);
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form();

    HWND handle() const { return window_.get(); }
    // The window of a part, by its row's number; made now if not yet made.
    HWND PartWindow(int part) const;
    // Makes the parts and lays them out, if that is not done yet.
    void MakeParts();
    UINT dpi() const { return scale_.dpi(); }

    // Shows the form in front of the program's other windows; the first time,
    // in the middle of the screen.
    void Show();
    void Hide();
    // What the close box does: the form's close handler runs; then the main
    // form ends the program, any other form hides.
    void Close();

    // The tooltip of a part, replacing any it had; empty text takes it away.
    // Its lines are separated by '\n'.
    void SetPartTooltip(int part, const std::u16string& text);

    // Shows the program's picture `picture` (its resource number) on a
    // picture part, drawn for the form's DPI and drawn anew whenever that
    // changes; 0 gives the part back its own picture of the design.
    void SetPartPicture(int part, int picture);

    // Gives the form a key message before the dialog keys do; true when the
    // form took it as a shortcut of its own.
    bool TakeShortcut(const MSG& message) { return OnShortcut(message); }

protected:
    virtual void OnClick(int part);
    virtual void OnClose();
    // A file dropped on the form or any of its parts: the first, when several.
    virtual void OnDropFile(const std::u16string& path);
    // A command of the system menu (its low four bits cleared); true when
    // the form carried it out.
    virtual bool OnSystemCommand(UINT command);
    virtual bool OnShortcut(const MSG& message);

    Application& application_;  // borrowed

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void RegisterClasses() const;
    void CreateParts();
    // Rebuilds the fonts for `dpi` and lays the form out again; the form's
    // top left corner moves to `position` when one is given.
    void ApplyDpi(UINT dpi, const POINT* position);
    // Hands the picture part `index` its picture drawn for the form's DPI.
    void ShowPicture(std::size_t index);
    LRESULT PartColours(HDC dc, HWND control) const;
    HBRUSH BackgroundOf(HWND window) const;

    const FormDesign& design_;
    UniqueWindow window_;               // owned
    std::vector<HWND> parts_;           // borrowed: children, destroyed with the window
    std::vector<UniqueFont> fonts_;     // owned; empty where a part uses the window font
    UniqueFont windowFont_;             // owned
    std::vector<UniqueBrush> brushes_;  // owned; a panel's background, empty for other parts
    // What a picture part shows: the program's picture, and its drawing for
    // the form's DPI; both empty for other parts.
    struct ShownPicture {
        int picture = 0;
        UniqueBitmap bitmap;  // owned
    };
    std::vector<ShownPicture> pictures_;
    UINT pictureDpi_ = 0;               // the density the pictures are drawn for; 0 before the parts
    UniqueBrush background_;            // owned
    HWND tooltip_ = nullptr;            // borrowed: an owned window, destroyed with the form
    HWND focus_ = nullptr;              // borrowed: the part that had the focus last
    DpiScale scale_{kDesignDpi};
    SIZE outerSize_{};  // the one fixed outer size, smallest and largest
    bool partsMade_ = false;
    bool shownBefore_ = false;
};

}  // namespace quenlow::win32
