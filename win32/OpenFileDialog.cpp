#include "win32/OpenFileDialog.h"

#include <algorithm>
#include <vector>

#include "win32/WideText.h"

namespace quenlow::win32 {

OpenFileDialog::OpenFileDialog(std::u16string filter, std::u16string defaultExtension)
    : chooser([](OPENFILENAMEW& settings) { return GetOpenFileNameW(&settings) != FALSE; }),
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
