/*
 * Finds a window's DPI and the outer size that gives a wanted client area, using the per-monitor
 * functions where user32 has them and the older ones elsewhere.
 */
#include "win32/Dpi.h"

#include "win32/Handles.h"

namespace quenlow::win32 {
namespace {

// Looked up at run time so that the program still starts on systems whose
// user32 lacks the per-monitor functions of Windows 10.
template <typename Function>
Function User32Function(const char* name) {
    const FARPROC found = GetProcAddress(GetModuleHandleW(L"user32.dll"), name);
    // The step through a plain function pointer type avoids compiler warnings about casting
    // between unlike signatures.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

}  // namespace

UINT DpiOf(HWND window) {
    // Static, so the lookup happens once.
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow != nullptr) return getDpiForWindow(window);
    const UniqueScreenDc screen(GetDC(nullptr));
    return static_cast<UINT>(GetDeviceCaps(screen.get(), LOGPIXELSY));
}

SIZE OuterSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD extendedStyle, UINT dpi) {
    static const auto adjustForDpi = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect{0, 0, clientWidth, clientHeight};
    if (adjustForDpi != nullptr)
        adjustForDpi(&rect, style, FALSE, extendedStyle, dpi);
    else
        AdjustWindowRectEx(&rect, style, FALSE, extendedStyle);
    // The adjusted rectangle starts at negative coordinates: with 8-pixel side borders, a width of
    // 612 becomes -8 to 620, so 628.
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace quenlow::win32
