#pragma once

#include <windows.h>

// The windows are designed in units of 1/96 inch. On a denser monitor every
// size, position and font height grows by the monitor's dots per inch divided
// by 96; on a sparser one nothing shrinks.
namespace quenlow::win32 {

inline constexpr UINT kDesignDpi = 96;

class DpiScale {
public:
    explicit DpiScale(UINT dpi) : dpi_(dpi < kDesignDpi ? kDesignDpi : dpi) {}

    UINT dpi() const { return dpi_; }
    int operator()(int designUnits) const { return MulDiv(designUnits, static_cast<int>(dpi_), kDesignDpi); }

private:
    UINT dpi_;
};

// The dots per inch of the monitor that shows `window`. Systems older than
// Windows 10 have no per-window value; the screen's own is used there.
UINT DpiOf(HWND window);

// The outer size of a window whose client area is `clientWidth` by
// `clientHeight` pixels, with the frame drawn for `dpi`.
SIZE OuterSizeFor(int clientWidth, int clientHeight, DWORD style, DWORD extendedStyle, UINT dpi);

}  // namespace quenlow::win32
