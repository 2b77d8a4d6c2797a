#include "inspect/system/FolderListing.h"

#include <windows.h>

#include <cstring>

#include "inspect/system/InspectError.h"
#include "inspect/system/UniqueHandle.h"
#include "inspect/system/WideText.h"

namespace quenlow {
namespace {

// A search of FindFirstFileEx's, which only FindClose ends.
using UniqueSearch = UniqueHandle<ReleasedBy<HANDLE, &FindClose>>;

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

std::optional<FileIdentity> IdentityOf(const std::u16string& path) {
    // No access asked for and every kind of sharing, so that no other
    // program's open keeps the identity from being read; backup semantics
    // opens a folder, and a link of any kind, tagged or not, leads to its
    // target.
    const UniqueSystemHandle file(CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) return std::nullopt;
    // FILE_ID_INFO holds the 128-bit file numbers of ReFS, whose 64-bit ones
    // need not be unique; Windows 7 lacks it and gives the 64-bit ones, which
    // NTFS and FAT keep unique. One volume always answers the same way.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.get(), FileIdInfo, &id, sizeof id)) {
        FileIdentity identity{id.VolumeSerialNumber};
        static_assert(sizeof id.FileId.Identifier == sizeof identity.number + sizeof identity.numberHigh);
        std::memcpy(&identity.number, id.FileId.Identifier, sizeof identity.number);
        std::memcpy(&identity.numberHigh, id.FileId.Identifier + sizeof identity.number, sizeof identity.numberHigh);
        return KnownIdentity(identity);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
    return KnownIdentity({info.dwVolumeSerialNumber, 0, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow});
}

std::optional<FileIdentity> KnownIdentity(const FileIdentity& given) {
    constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
    const bool none = (given.number == 0 && given.numberHigh == 0) ||
                      (given.number == kAllOnes && (given.numberHigh == 0 || given.numberHigh == kAllOnes));
    return none ? std::nullopt : std::optional(given);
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
