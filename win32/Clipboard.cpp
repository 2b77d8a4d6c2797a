#include "win32/Clipboard.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "win32/Handles.h"

namespace quenlow::win32 {
namespace {

inline void FreeGlobal(HGLOBAL memory) noexcept { GlobalFree(memory); }
// Memory for the clipboard, freed unless the clipboard took it.
using UniqueGlobal = UniqueHandleOf<HGLOBAL, &FreeGlobal>;

// The clipboard, open until the end of the scope.
class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND owner) {
        // Another program may hold it for a moment: a clipboard viewer, a
        // remote desktop's copy.
        for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
            open_ = OpenClipboard(owner) != FALSE;
            if (!open_) Sleep(20);
        }
        if (!open_) throw std::runtime_error("cannot open the clipboard");
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() { CloseClipboard(); }

private:
    bool open_ = false;
};

std::wstring WithCrLf(std::wstring_view text) {
    std::wstring lines;
    lines.reserve(text.size() + text.size() / 16);
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L'\n' && (at == 0 || text[at - 1] != L'\r')) lines += L'\r';
        lines += text[at];
    }
    return lines;
}

}  // namespace

void PutTextOnClipboard(HWND owner, std::wstring_view text) {
    const std::wstring lines = WithCrLf(text);
    const std::size_t bytes = (lines.size() + 1) * sizeof(wchar_t);
    UniqueGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) throw std::runtime_error("not enough memory for the clipboard");
    void* place = GlobalLock(memory.get());
    if (place == nullptr) throw std::runtime_error("not enough memory for the clipboard");
    std::memcpy(place, lines.c_str(), bytes);
    GlobalUnlock(memory.get());

    const OpenClipboardScope clipboard(owner);
    if (!EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, memory.get()) == nullptr)
        throw std::runtime_error("cannot put the text on the clipboard");
    // The clipboard owns the memory from here on.
    (void)memory.release();
}

}  // namespace quenlow::win32
