#pragma once

#include <windows.h>

#include <span>

// A window's design as data: one row per part, in 96-DPI units, read by the
// form's one creation loop and its one layout function.
namespace quenlow::win32 {

enum class PartKind {
    Panel,    // paints its own colour; the parts after it lie on it
    Label,    // static text
    Edit,     // read-only, centred text, skipped by Tab
    Button,   // push button with wrapping text, in the keyboard order
    Picture,  // a bitmap resource drawn at its own size from the top left
};

enum FontStyle : unsigned { kPlain = 0, kBold = 1, kItalic = 2, kUnderline = 4 };

// A font; a face or height left out is taken from the window font.
struct FontLook {
    const wchar_t* face = nullptr;
    int height = 0;  // character height in 96-DPI pixels
    unsigned style = kPlain;

    bool IsWindowFont() const { return face == nullptr && height == 0 && style == kPlain; }
};

// A colour of the table, or the system's colour for that use.
inline constexpr COLORREF kSystemColour = CLR_INVALID;

struct Look {
    FontLook font{};
    COLORREF colour = kSystemColour;  // text; for a panel, its background
    bool centred = false;             // horizontally
    bool centredVertically = false;
    bool transparent = false;
    const wchar_t* tooltip = nullptr;
    int picture = 0;  // bitmap resource of a picture
};

struct PartRow {
    int part;  // the form's own number for the part, equal to the row's index
    PartKind kind;
    int left, top, width, height;  // relative to the client area
    const wchar_t* text;
    Look look;
};

struct FormDesign {
    const wchar_t* className;
    const wchar_t* caption;
    int clientWidth, clientHeight;
    COLORREF background;  // kSystemColour: the system's colour of dialog faces
    FontLook windowFont;
    std::span<const PartRow> parts;
};

}  // namespace quenlow::win32
