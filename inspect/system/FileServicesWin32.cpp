#include "inspect/system/FileServices.h"

#include <windows.h>

#include "inspect/system/InspectError.h"
#include "inspect/system/SystemMessageWin32.h"
#include "inspect/system/UniqueHandle.h"
#include "inspect/system/WideText.h"

namespace quenlow {

void SystemHandleTraits::Release(Handle handle) noexcept { CloseHandle(handle); }

namespace {

UniqueSystemHandle Open(const std::u16string& path, DWORD access, DWORD share, DWORD flags = 0) {
    return UniqueSystemHandle(CreateFileW(Wide(path), access, share, nullptr, OPEN_EXISTING, flags, nullptr));
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The share modes of FileSharing, for the size query and for the read.
DWORD SizeQuerySharing(FileSharing sharing) {
    return sharing == FileSharing::Readers ? kShareAll : FILE_SHARE_READ | FILE_SHARE_WRITE;
}
DWORD ReadSharing(FileSharing sharing) { return sharing == FileSharing::Readers ? kShareAll : 0; }

InspectError SizeQueryError(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND: return InspectError(kFileNotFound);
    case ERROR_PATH_NOT_FOUND: return InspectError(kInvalidFilename);
    case ERROR_TOO_MANY_OPEN_FILES: return InspectError(kTooManyOpenFiles);
    case ERROR_ACCESS_DENIED: return InspectError(kFileAccessDenied);
    default: return IoError(static_cast<long>(error));
    }
}

}  // namespace

std::u16string SystemMessage(unsigned long error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::u16string message(reinterpret_cast<const char16_t*>(text), length);
    LocalFree(text);
    while (!message.empty() && (message.back() <= u' ' || message.back() == u'.')) message.pop_back();
    return message;
}


std::optional<LocalDateTime> LastWriteTime(const std::u16string& path) {
    // Asking for attributes only is never refused for sharing; a folder
    // cannot be opened this way, and links lead to their target.
    const auto file = Open(path, FILE_READ_ATTRIBUTES, kShareAll);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!file || !GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        throw InspectError(kDateEncodeError);
    SYSTEMTIME universal{}, local{};
    if (!FileTimeToSystemTime(&info.ftLastWriteTime, &universal) ||
        // The time zone rules of the file's own date, summer time included.
        !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
        return std::nullopt;
    return LocalDateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

std::uint64_t FileSize(const std::u16string& path, FileSharing sharing) {
    const auto file = Open(path, GENERIC_READ, SizeQuerySharing(sharing));
    if (!file) throw SizeQueryError(GetLastError());
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) throw SizeQueryError(GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadHead(const std::u16string& path, std::span<std::uint8_t> into, FileSharing sharing) {
    const auto file = Open(path, GENERIC_READ, ReadSharing(sharing), FILE_FLAG_SEQUENTIAL_SCAN);
    if (!file) {
        const DWORD error = GetLastError();
        throw CannotOpenError(path, SystemMessage(error));
    }
    std::size_t filled = 0;
    while (filled < into.size()) {
        DWORD got = 0;
        if (!ReadFile(file.get(), into.data() + filled, static_cast<DWORD>(into.size() - filled), &got, nullptr) ||
            got == 0)
            break;
        filled += got;
    }
    return filled;
}

PathTrouble TroubleWith(const std::u16string& path) {
    // Opened for its attributes alone, as IsRegularFile opens it: a device
    // or a named pipe shows itself by its type.
    const UniqueSystemHandle any = Open(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                FILE_FLAG_BACKUP_SEMANTICS);
    if (any && GetFileType(any.get()) == FILE_TYPE_CHAR) return PathTrouble::Device;
    if (any && GetFileType(any.get()) == FILE_TYPE_PIPE) return PathTrouble::Pipe;
    const DWORD attributes = GetFileAttributesW(Wide(path));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return PathTrouble::Missing;
        case ERROR_ACCESS_DENIED: return PathTrouble::Denied;
        case ERROR_CANT_RESOLVE_FILENAME: return PathTrouble::LinkLoop;
        case ERROR_FILENAME_EXCED_RANGE: return PathTrouble::TooLong;
        default: return PathTrouble::None;
        }
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PathTrouble::Folder;
    // Opened as a reader opens it: a program that holds the file and lets
    // readers in keeps no read out.
    if (Open(path, GENERIC_READ, ReadSharing(FileSharing::Readers))) return PathTrouble::None;
    switch (GetLastError()) {
    case ERROR_ACCESS_DENIED: return PathTrouble::Denied;
    case ERROR_SHARING_VIOLATION: return PathTrouble::InUse;
    default: return PathTrouble::None;
    }
}

bool IsRegularFile(const std::u16string& path) {
    // Opened for its attributes alone, with every kind of sharing: a named
    // pipe or a device shows itself by its type, a folder by its attributes.
    const UniqueSystemHandle file = Open(path, FILE_READ_ATTRIBUTES, kShareAll, FILE_FLAG_BACKUP_SEMANTICS);
    BY_HANDLE_FILE_INFORMATION info{};
    return file && GetFileType(file.get()) == FILE_TYPE_DISK && GetFileInformationByHandle(file.get(), &info) &&
           !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string CurrentFolder() {
    std::u16string folder(GetCurrentDirectoryW(0, nullptr), u'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), reinterpret_cast<wchar_t*>(folder.data()));
    folder.resize(length < folder.size() ? length : 0);
    return folder;
}

// Windows gives large pages only to accounts granted the right to lock
// memory, so the room is ordinary memory.
RoomBytes AllocateRoom(std::size_t bytes) { return {::operator new[](bytes), {}}; }

void RoomFreer::operator()(void* room) const noexcept { ::operator delete[](room); }

}  // namespace quenlow
