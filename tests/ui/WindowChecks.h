#pragma once

#include <windows.h>

#include <string>
#include <utility>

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

// The pictures a window at `dpi` shows, written out: the density of the
// drawing (the densest of 96, 120, 144 and 192 at or below the window's, 96
// below that) and its size for the details window's emblem and verdicts and
// for the start window's picture.
struct ExpectedPictures {
    UINT dpi;
    UINT drawnFor;
    SIZE emblem;
    SIZE startPicture;
};
inline constexpr ExpectedPictures kExpectedPictures[] = {
    {72, 96, {31, 32}, {30, 56}},     {96, 96, {31, 32}, {30, 56}},     {110, 96, {31, 32}, {30, 56}},
    {120, 120, {39, 40}, {38, 70}},   {143, 120, {39, 40}, {38, 70}},   {144, 144, {47, 48}, {45, 84}},
    {168, 144, {47, 48}, {45, 84}},   {192, 192, {62, 64}, {60, 112}},  {240, 192, {62, 64}, {60, 112}},
};
const ExpectedPictures& ExpectedPicturesAt(UINT dpi);

// The size of the bitmap a picture part holds; 0 x 0 for none.
SIZE HeldPicture(HWND part);

// A size as the tests compare and print it: width, height.
inline std::pair<LONG, LONG> Dimensions(SIZE size) { return {size.cx, size.cy}; }

// Checks on the screen that the picture part shows a drawing of `size` from
// its top left corner: its last column and row are `inside`, the column and
// row past them `around`.
void ExpectDrawnPicture(HWND form, HWND part, SIZE size, COLORREF inside, COLORREF around);

}  // namespace quenlow::ui::testing
