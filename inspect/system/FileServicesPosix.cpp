#include "inspect/system/FileServices.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "inspect/system/UniqueHandle.h"

namespace quenlow {

void SystemHandleTraits::Release(Handle handle) noexcept { ::close(handle); }

namespace {

// Non-blocking, so that a FIFO or device swapped in after the check for a
// regular file can never hang the program.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

UniqueSystemHandle OpenForReading(const std::u16string& path) {
    return UniqueSystemHandle(::open(Utf8(path).c_str(), kOpenFlags));
}

InspectError SizeQueryError(int error) {
    switch (error) {
    case ENOENT: return InspectError(kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return InspectError(kInvalidFilename);
    case EMFILE:
    case ENFILE: return InspectError(kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EROFS: return InspectError(kFileAccessDenied);
    default: return IoError(error);
    }
}

}  // namespace

std::optional<LocalDateTime> LastWriteTime(const std::u16string& path) {
    struct stat status {};
    if (::stat(Utf8(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw InspectError(kDateEncodeError);
    std::tm local{};
    if (::localtime_r(&status.st_mtime, &local) == nullptr) return std::nullopt;
    return LocalDateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// POSIX systems lock no file on opening it: every open shares it.
std::uint64_t FileSize(const std::u16string& path, FileSharing) {
    const UniqueSystemHandle file = OpenForReading(path);
    if (file.get() < 0) throw SizeQueryError(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw SizeQueryError(errno);
    return static_cast<std::uint64_t>(status.st_size);
}

std::size_t ReadHead(const std::u16string& path, std::span<std::uint8_t> into, FileSharing) {
    const UniqueSystemHandle file = OpenForReading(path);
    if (file.get() < 0) throw CannotOpenError(path, Utf16(std::strerror(errno)));
    std::size_t filled = 0;
    while (filled < into.size()) {
        const ssize_t got = ::read(file.get(), into.data() + filled, into.size() - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return filled;
}

PathTrouble TroubleWith(const std::u16string& path) {
    struct stat status {};
    if (::stat(Utf8(path).c_str(), &status) != 0) {
        switch (errno) {
        case ENOENT:
        case ENOTDIR: return PathTrouble::Missing;
        case EACCES: return PathTrouble::Denied;
        case ELOOP: return PathTrouble::LinkLoop;
        case ENAMETOOLONG: return PathTrouble::TooLong;
        default: return PathTrouble::None;
        }
    }
    if (S_ISDIR(status.st_mode)) return PathTrouble::Folder;
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return PathTrouble::Device;
    if (S_ISFIFO(status.st_mode)) return PathTrouble::Pipe;
    if (S_ISSOCK(status.st_mode)) return PathTrouble::Socket;
    const UniqueSystemHandle file = OpenForReading(path);
    if (file.get() < 0 && (errno == EACCES || errno == EPERM)) return PathTrouble::Denied;
    return PathTrouble::None;
}

bool IsRegularFile(const std::u16string& path) {
    struct stat status {};
    return ::stat(Utf8(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::u16string CurrentFolder() {
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return Utf16(buffer.data());
}

namespace {

// The size of a huge page on x86 and Arm.
constexpr std::size_t kHugePage = 2 * 1024 * 1024;
// Up to this size a room's page faults cost less than clearing a huge page.
constexpr std::size_t kFewPages = 64 * 1024;

}  // namespace

RoomBytes AllocateRoom(std::size_t bytes) {
    if (bytes <= kFewPages) return {::operator new[](bytes), {false}};
    const std::size_t whole = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* const room = ::operator new[](whole, std::align_val_t{kHugePage});
#ifdef MADV_HUGEPAGE
    // Advice: where the kernel has no huge pages, or gives them to everyone
    // or no one, it changes nothing.
    madvise(room, whole, MADV_HUGEPAGE);
#endif
    return {room, {true}};
}

void RoomFreer::operator()(void* room) const noexcept {
    if (huge)
        ::operator delete[](room, std::align_val_t{kHugePage});
    else
        ::operator delete[](room);
}

}  // namespace quenlow
