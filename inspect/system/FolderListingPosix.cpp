#include "inspect/system/FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "inspect/system/UniqueHandle.h"

namespace quenlow {
namespace {

using UniqueFolder = UniqueHandle<ReleasedBy<DIR*, &::closedir>>;

EntryKind KindOf(DIR* folder, const dirent& entry) {
    if (entry.d_type == DT_REG) return EntryKind::File;
    if (entry.d_type == DT_DIR) return EntryKind::Folder;
    // A link, or a file system that does not say: ask, without following first.
    struct stat status {};
    if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) return EntryKind::File;
    if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
    if (S_ISLNK(status.st_mode) && ::fstatat(::dirfd(folder), entry.d_name, &status, 0) == 0 &&
        S_ISDIR(status.st_mode))
        return EntryKind::LinkToFolder;
    return EntryKind::File;
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const std::u16string& path) {
    struct stat status {};
    if (::stat(Utf8(path).c_str(), &status) != 0) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), 0, static_cast<std::uint64_t>(status.st_ino)};
}

bool IsFolder(const std::u16string& path) {
    struct stat status {};
    return ::stat(Utf8(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<FolderEntry> ListFolder(const std::u16string& path) {
    const UniqueFolder folder(::opendir(Utf8(path).c_str()));
    if (!folder) throw errno == EACCES ? InspectError(kFileAccessDenied) : IoError(errno);
    std::vector<FolderEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({Utf16(name), KindOf(folder.get(), *entry)});
        errno = 0;
    }
    if (errno != 0) throw IoError(errno);
    return entries;
}

}  // namespace quenlow
