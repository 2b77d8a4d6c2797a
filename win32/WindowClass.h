#pragma once

#include <windows.h>

namespace quenlow::win32 {

// Registers the program's window class `name`, drawn with the arrow cursor,
// the first time it is asked for; later calls find it and change nothing.
// Throws, naming the class, when the system refuses it.
void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon = nullptr, HICON smallIcon = nullptr);

}  // namespace quenlow::win32
