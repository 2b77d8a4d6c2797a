#include "inspect/collection/ArchiveFile.h"

#include <windows.h>

#include <algorithm>

#include "inspect/system/InspectError.h"
#include "inspect/system/SystemMessageWin32.h"
#include "inspect/system/WideText.h"

namespace quenlow {

ArchiveFile::ArchiveFile(const std::u16string& path) {
    // Shared as every reading open of the console program is (FileSharing::Readers).
    file_ = UniqueSystemHandle(CreateFileW(Wide(path), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (!file_) throw CannotOpenError(path, SystemMessage(GetLastError()));
    const HANDLE file = file_.get();
    LARGE_INTEGER size{};
    // A folder cannot be opened this way; a pipe or a device shows itself
    // by its type.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size))
        throw CannotOpenError(path, u"Not a regular file");
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ArchiveFile::Read(std::span<std::uint8_t> into) {
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(into.size(), 1u << 30));
    if (!ReadFile(file_.get(), into.data(), wanted, &got, nullptr))
        throw InspectError(SystemMessage(GetLastError()));
    return got;
}

void ArchiveFile::SeekTo(std::uint64_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) throw InspectError(SystemMessage(GetLastError()));
}

Utf8Names::Utf8Names() = default;
Utf8Names::~Utf8Names() = default;

}  // namespace quenlow
