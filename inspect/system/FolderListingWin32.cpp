#include "inspect/system/FolderListing.h"

#include <windows.h>

#include <memory>
#include <type_traits>

#include "inspect/system/InspectError.h"
#include "inspect/system/WideText.h"

namespace quenlow {
namespace {

struct SearchCloser {
    void operator()(HANDLE search) const noexcept { FindClose(search); }
};
using UniqueSearch = std::unique_ptr<std::remove_pointer_t<HANDLE>, SearchCloser>;

InspectError ListingError(DWORD error) {
    return error == ERROR_ACCESS_DENIED ? InspectError(kFileAccessDenied) : IoError(static_cast<long>(error));
}

}  // namespace

EntryKind KindOfListed(unsigned long attributes, unsigned long reparseTag) {
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return EntryKind::File;
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      (reparseTag == IO_REPARSE_TAG_SYMLINK || reparseTag == IO_REPARSE_TAG_MOUNT_POINT);
    return link ? EntryKind::LinkToFolder : EntryKind::Folder;
}

bool IsFolder(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<FolderEntry> ListFolder(const std::u16string& path) {
    // The reparse tag of a reparse point comes in dwReserved0.
    WIN32_FIND_DATAW found{};
    const std::u16string pattern = PathInFolder(path, u"*");
    HANDLE first = FindFirstFileExW(Wide(pattern), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                    FIND_FIRST_EX_LARGE_FETCH);
    if (first == INVALID_HANDLE_VALUE) throw ListingError(GetLastError());
    const UniqueSearch search(first);
    std::vector<FolderEntry> entries;
    do {
        const std::u16string name = FromWide(found.cFileName);
        if (name != u"." && name != u"..") entries.push_back({name, KindOfListed(found.dwFileAttributes, found.dwReserved0)});
    } while (FindNextFileW(search.get(), &found));
    if (GetLastError() != ERROR_NO_MORE_FILES) throw ListingError(GetLastError());
    return entries;
}

}  // namespace quenlow
