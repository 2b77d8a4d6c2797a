/*
 * Registers window classes for the program's own module, asking the system whether a name is
 * already registered instead of keeping a list.
 */
#include "win32/WindowClass.h"

#include <stdexcept>

#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"

namespace quenlow::win32 {

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, HICON icon, HICON smallIcon) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    // The name alone decides: a second call with another procedure or icon returns here and the
    // first registration stays in force.
    if (GetClassInfoExW(windowClass.hInstance, name, &windowClass)) return;
    windowClass.lpfnWndProc = procedure;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = icon;
    windowClass.hIconSm = smallIcon;
    windowClass.lpszClassName = name;
    if (RegisterClassExW(&windowClass) == 0)
        throw std::runtime_error("cannot register the window class " + Utf8(FromWide(name)) + ", system error " +
                                 std::to_string(GetLastError()));
}

}  // namespace quenlow::win32
