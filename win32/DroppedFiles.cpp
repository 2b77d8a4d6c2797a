#include "win32/DroppedFiles.h"

#include <stdexcept>

#include "inspect/system/WideText.h"

namespace quenlow::win32 {
namespace {

using DragQueryFileFunction = UINT(WINAPI*)(HDROP, UINT, LPWSTR, UINT);
using DragFinishFunction = void(WINAPI*)(HDROP);

// The shell's library is loaded at the first drop rather than at start-up,
// as the file dialog's is at its first opening; it stays loaded.
HMODULE Shell() {
    static const HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shell == nullptr) throw std::runtime_error("cannot load the system's shell library");
    return shell;
}

template <typename Function>
Function ShellFunction(const char* name) {
    const auto function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(Shell(), name)));
    if (function == nullptr) throw std::runtime_error("the system's shell library lacks a function");
    return function;
}

// Ends the drop however the reading ends.
class DropScope {
public:
    explicit DropScope(HDROP drop) : drop_(drop), finish_(ShellFunction<DragFinishFunction>("DragFinish")) {}
    DropScope(const DropScope&) = delete;
    DropScope& operator=(const DropScope&) = delete;
    ~DropScope() { finish_(drop_); }

private:
    HDROP drop_;
    DragFinishFunction finish_;
};

}  // namespace

std::u16string FirstDroppedFile(HDROP drop) {
    const DropScope scope(drop);
    const auto query = ShellFunction<DragQueryFileFunction>("DragQueryFileW");
    const UINT length = query(drop, 0, nullptr, 0);
    if (length == 0) return {};
    std::wstring path(length + 1, L'\0');
    path.resize(query(drop, 0, path.data(), length + 1));
    return FromWide(path.c_str());
}

}  // namespace quenlow::win32
