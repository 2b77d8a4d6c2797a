#include "win32/OpenFileDialog.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "inspect/system/WideText.h"

namespace quenlow::win32 {

namespace {

// The system's open dialog. Its library is loaded when the dialog first
// opens rather than at start-up, which it would slow by a tenth; it stays
// loaded for the rest of the run.
bool SystemOpenDialog(OPENFILENAMEW& settings) {
    using GetOpenFileNameFunction = BOOL(WINAPI*)(OPENFILENAMEW*);
    static const auto getOpenFileName = reinterpret_cast<GetOpenFileNameFunction>(reinterpret_cast<void*>(
        GetProcAddress(LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32), "GetOpenFileNameW")));
    if (getOpenFileName == nullptr) throw std::runtime_error("cannot load the system's open dialog");
    return getOpenFileName(&settings) != FALSE;
}

}  // namespace

OpenFileDialog::OpenFileDialog(std::u16string filter, std::u16string defaultExtension)
    : chooser(&SystemOpenDialog),
      filter_(std::move(filter)),
      defaultExtension_(std::move(defaultExtension)) {
    std::replace(filter_.begin(), filter_.end(), u'|', u'\0');
    filter_ += u'\0';
}

bool OpenFileDialog::Execute(HWND owner) {
    std::vector<wchar_t> file(kFileNameCapacity, L'\0');
    std::copy_n(Wide(fileName), std::min<std::size_t>(fileName.size(), kFileNameCapacity - 1), file.begin());

    OPENFILENAMEW settings{};
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFilter = Wide(filter_);
    settings.nFilterIndex = filterIndex;
    settings.lpstrFile = file.data();
    settings.nMaxFile = kFileNameCapacity;
    settings.lpstrInitialDir = initialFolder.empty() ? nullptr : Wide(initialFolder);
    // The read-only box hidden and the dialog resizable; the named file need
    // not exist, a missing one fails later in the load.
    settings.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    settings.lpstrDefExt = Wide(defaultExtension_);

    if (!chooser(settings)) return false;
    fileName = FromWide(file.data());
    filterIndex = settings.nFilterIndex;
    return true;
}

}  // namespace quenlow::win32
