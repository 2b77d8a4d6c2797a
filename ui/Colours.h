#pragma once

#include <windows.h>

// The colours the program's windows are drawn in.
namespace quenlow::ui {

inline constexpr COLORREF kLime = RGB(0, 255, 0);
inline constexpr COLORREF kGreen = RGB(0, 128, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kRed = RGB(255, 0, 0);

}  // namespace quenlow::ui
