/*
 * Holds live windows against expected values by asking Windows itself: messages for text, fonts,
 * colours and tooltips, window rectangles for places, and the screen for what was painted. Layout
 * measures come in as units at 96 DPI and pass through Scaled before they are compared, while
 * pixel positions and picture sizes are real pixels already. The Expect functions report
 * mismatches through the test framework, and the others hand back a value for the test to judge.
 */
#include "tests/ui/WindowChecks.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/GuiTesting.h"
#include "win32/Dpi.h"
#include "win32/Handles.h"

namespace quenlow::ui::testing {

// Adding 48, half the divisor, rounds to the nearest pixel with halves going up: 29 units at 144
// DPI give (4176 + 48) / 96 = 44. This holds from zero up only, because integer division truncates
// towards zero.
int Scaled(int units, UINT dpi) {
    return (units * static_cast<int>(dpi) + 48) / 96;
}

void ExpectPart(HWND form, HWND part, const ExpectedPart& expected, UINT dpi) {
    SCOPED_TRACE(expected.name);
    ASSERT_NE(part, nullptr);
    RECT rect;
    GetWindowRect(part, &rect);
    // The two points are the rectangle's corners, turned from screen to client coordinates, which
    // the expected left and top are measured in.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    EXPECT_EQ(rect.left, Scaled(expected.left, dpi));
    EXPECT_EQ(rect.top, Scaled(expected.top, dpi));
    EXPECT_EQ(rect.right - rect.left, Scaled(expected.width, dpi));
    EXPECT_EQ(rect.bottom - rect.top, Scaled(expected.height, dpi));
    // A null text or face leaves its check out; an empty text is still compared.
    if (expected.text != nullptr) {
        EXPECT_EQ(quenlow::testing::TextOf(part), expected.text);
    }

    if (expected.face != nullptr) {
        const auto font = reinterpret_cast<HFONT>(SendMessageW(part, WM_GETFONT, 0, 0));
        LOGFONTW look{};
        ASSERT_NE(GetObjectW(font, sizeof look, &look), 0);
        EXPECT_STREQ(look.lfFaceName, expected.face);
        // A negative lfHeight asks for the height of the characters without internal leading. The
        // minus stands outside Scaled, which rounds correctly only from zero up.
        EXPECT_EQ(look.lfHeight, -Scaled(expected.fontHeight, dpi));
        EXPECT_EQ(look.lfWeight, expected.bold ? FW_BOLD : FW_NORMAL);
        EXPECT_EQ(look.lfItalic != 0, expected.italic);
        EXPECT_EQ(look.lfUnderline != 0, expected.underline);
    }

    // The colours come from the parent's answer to WM_CTLCOLORSTATIC, which
    // labels, read-only edits and pictures ask before they paint.
    const win32::UniqueScreenDc screen(GetDC(nullptr));
    const win32::UniqueMemoryDc dc(CreateCompatibleDC(screen.get()));
    // The parent sets its colours on this scratch DC, where they can be read back without
    // painting. A fresh DC has black text and an opaque background, which is what a parent that
    // sets nothing leaves.
    SendMessageW(GetParent(part), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                 reinterpret_cast<LPARAM>(part));
    EXPECT_EQ(GetTextColor(dc.get()), expected.textColour);
    EXPECT_EQ(GetBkMode(dc.get()) == TRANSPARENT, expected.transparent);

    const LONG_PTR style = GetWindowLongPtrW(part, GWL_STYLE);
    wchar_t className[32] = {};
    GetClassNameW(part, className, 32);
    if (std::wstring(className) == L"Edit") {
        EXPECT_TRUE(style & ES_READONLY);
        EXPECT_EQ((style & ES_CENTER) != 0, expected.centred);
        EXPECT_FALSE(style & WS_TABSTOP);
    } else if (std::wstring(className) == L"Static") {
        // Static types are numbers, not flags: SS_ICON is 3 and contains the bit of SS_CENTER, so
        // the whole type is compared.
        EXPECT_EQ((style & SS_TYPEMASK) == SS_CENTER, expected.centred);
    }
}

// The client size is in 96 DPI units: 276 x 247 at 144 DPI has to measure 414 x 371 pixels.
void ExpectFixedForm(HWND form, const wchar_t* caption, int clientWidth, int clientHeight, UINT dpi) {
    EXPECT_EQ(win32::DpiOf(form), dpi);
    EXPECT_EQ(quenlow::testing::TextOf(form), caption);
    RECT client;
    GetClientRect(form, &client);
    EXPECT_EQ(client.right, Scaled(clientWidth, dpi));
    EXPECT_EQ(client.bottom, Scaled(clientHeight, dpi));

    // The outer size is the client area with the system's frame for this DPI
    // (628 x 301 for the details window and 292 x 286 for the start window
    // with Windows 10's frame), and it is both the smallest and the largest.
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_STYLE));
    const auto extendedStyle = static_cast<DWORD>(GetWindowLongPtrW(form, GWL_EXSTYLE));
    const SIZE outer = win32::OuterSizeFor(client.right, client.bottom, style, extendedStyle, dpi);
    RECT window;
    GetWindowRect(form, &window);
    EXPECT_EQ(window.right - window.left, outer.cx);
    EXPECT_EQ(window.bottom - window.top, outer.cy);
    MINMAXINFO limits{};
    SendMessageW(form, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, outer.cx);
    EXPECT_EQ(limits.ptMinTrackSize.y, outer.cy);
    EXPECT_EQ(limits.ptMaxTrackSize.x, outer.cx);
    EXPECT_EQ(limits.ptMaxTrackSize.y, outer.cy);

    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    // No taskbar entry of its own: owned by the application's window, and
    // not asking for one.
    const HWND owner = GetWindow(form, GW_OWNER);
    EXPECT_NE(owner, nullptr);
    EXPECT_EQ(quenlow::testing::TextOf(owner), L"Quenlow");
    EXPECT_FALSE(extendedStyle & WS_EX_APPWINDOW);
    EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(form, WM_GETICON, ICON_SMALL, 0), 0);
}

COLORREF PixelAt(HWND form, int x, int y) {
    UpdateWindow(form);
    // Paints what is still pending in the form and its parts. Without RDW_INVALIDATE nothing new
    // is marked for painting.
    RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    POINT point{x, y};
    ClientToScreen(form, &point);
    const win32::UniqueScreenDc screen(GetDC(nullptr));
    // This reads the screen, so a window covering the form at that point would give its own
    // colour.
    return GetPixel(screen.get(), point.x, point.y);
}

const ExpectedPictures& ExpectedPicturesAt(UINT dpi) {
    for (const auto& expected : kExpectedPictures)
        if (expected.dpi == dpi) return expected;
    // The DPI must match an entry exactly; the nearest one is not used instead.
    throw std::invalid_argument("no pictures written out for this DPI");
}

SIZE HeldPicture(HWND part) {
    const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(part, STM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP held{};
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof held, &held) == 0) return SIZE{0, 0};
    return SIZE{held.bmWidth, held.bmHeight};
}

// Probes both sides of the right and bottom edges, halfway along each. With a left edge at 120 and
// a width of 33, column 152 must be inside and 153 around.
void ExpectDrawnPicture(HWND form, HWND part, SIZE size, COLORREF inside, COLORREF around) {
    RECT rect;
    GetWindowRect(part, &rect);
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&rect), 2);
    const int middleX = rect.left + size.cx / 2, middleY = rect.top + size.cy / 2;
    EXPECT_EQ(PixelAt(form, rect.left + size.cx - 1, middleY), inside) << "the drawing's last column";
    EXPECT_EQ(PixelAt(form, rect.left + size.cx, middleY), around) << "past the drawing's last column";
    EXPECT_EQ(PixelAt(form, middleX, rect.top + size.cy - 1), inside) << "the drawing's last row";
    EXPECT_EQ(PixelAt(form, middleX, rect.top + size.cy), around) << "past the drawing's last row";
}

namespace {

struct TooltipSearch {
    HWND form;
    HWND tooltip = nullptr;
};

// Tooltips are top-level windows owned by the form, not its children, hence the search by owner.
BOOL CALLBACK FindTooltip(HWND window, LPARAM found) {
    auto* search = reinterpret_cast<TooltipSearch*>(found);
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (std::wstring(name) == TOOLTIPS_CLASSW && GetWindow(window, GW_OWNER) == search->form)
        search->tooltip = window;
    // Enumeration goes on after a match, so the last matching tooltip is kept.
    return TRUE;
}

}  // namespace

std::wstring TooltipOf(HWND form, HWND part) {
    TooltipSearch search{form};
    // Only the calling thread's windows are searched, so the form must have been created on it.
    EnumThreadWindows(GetCurrentThreadId(), &FindTooltip, reinterpret_cast<LPARAM>(&search));
    if (search.tooltip == nullptr) return L"(no tooltip window)";
    // Room for the many lines of a dump's verdict.
    std::wstring text(4096, L'\0');
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    // The control looks a tool up by hwnd and uId together, here the part's parent and the part's
    // own handle.
    tool.hwnd = GetParent(part);
    tool.uId = reinterpret_cast<UINT_PTR>(part);
    tool.lpszText = text.data();
    SendMessageW(search.tooltip, TTM_GETTEXTW, text.size(), reinterpret_cast<LPARAM>(&tool));
    // The buffer starts as zeros, so a tool without text gives an empty string, distinct from the
    // answer for no tooltip window.
    text.resize(wcslen(text.c_str()));
    return text;
}

}  // namespace quenlow::ui::testing
