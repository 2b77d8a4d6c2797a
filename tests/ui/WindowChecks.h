#pragma once

#include <windows.h>

#include <string>

// Reading back what a laid-out window shows, for the layout tests of both
// windows.
namespace quenlow::ui::testing {

// Design units scaled as the program must: dpi / 96, rounded to nearest.
int Scaled(int units, UINT dpi);

// One row of a window's table as the tests expect it.
struct ExpectedPart {
    const char* name;
    int left, top, width, height;
    const wchar_t* text;  // nullptr: not checked (the edits show fields)
    const wchar_t* face;
    int fontHeight;  // at 96 DPI
    bool bold, italic, underline;
    COLORREF textColour;
    bool centred;
    bool transparent;
};

// Checks a part's rectangle relative to `form`'s client area, its text, font,
// colour, alignment and transparency at `dpi`.
void ExpectPart(HWND form, HWND part, const ExpectedPart& expected, UINT dpi);

// Checks the form's fixed size, styles and taskbar ownership at `dpi`.
void ExpectFixedForm(HWND form, const wchar_t* caption, int clientWidth, int clientHeight, UINT dpi);

// The text of the tooltip that `form` shows over `part`; empty for none.
std::wstring TooltipOf(HWND form, HWND part);

// The colour at a point of the form's client area, as drawn on the screen.
COLORREF PixelAt(HWND form, int x, int y);

}  // namespace quenlow::ui::testing
