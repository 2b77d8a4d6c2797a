#include "inspect/collection/ArchiveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

InspectError SystemError(int error) { return InspectError(Utf16(std::strerror(error))); }

}  // namespace

ArchiveFile::ArchiveFile(const std::u16string& path) {
    // Non-blocking, so that a FIFO swapped in for the file can never hang the
    // open; regular files read as usual.
    file_ = UniqueSystemHandle(::open(Utf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file_) throw CannotOpenError(path, Utf16(std::strerror(errno)));
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISDIR(status.st_mode) ? EISDIR : errno;
        throw CannotOpenError(path, error != 0 ? Utf16(std::strerror(error)) : u"Not a regular file");
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

std::size_t ArchiveFile::Read(std::span<std::uint8_t> into) {
    for (;;) {
        const ssize_t got = ::read(file_.get(), into.data(), into.size());
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw SystemError(errno);
    }
}

void ArchiveFile::SeekTo(std::uint64_t offset) {
    if (::lseek(file_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) throw SystemError(errno);
}

Utf8Names::Utf8Names() {
    // Made once and kept for the process's life; C.UTF-8 is built into the C
    // library. Where it is missing, names stay as the process's locale has them.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 != static_cast<locale_t>(0)) previous_ = static_cast<void*>(uselocale(utf8));
}

Utf8Names::~Utf8Names() {
    if (previous_ != nullptr) uselocale(static_cast<locale_t>(previous_));
}

}  // namespace quenlow
