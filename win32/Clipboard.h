#pragma once

#include <windows.h>

#include <string_view>

namespace quenlow::win32 {

// Puts `text` on the clipboard as Unicode text, its lines ending in CR LF as
// Windows programs expect; `owner` owns the clipboard meanwhile. Throws
// std::runtime_error when the clipboard cannot be had (another program
// holding it open) or the text cannot be stored.
void PutTextOnClipboard(HWND owner, std::wstring_view text);

}  // namespace quenlow::win32
