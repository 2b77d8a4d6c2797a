#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "inspect/system/UniqueHandle.h"

// What the archive reader needs of the system: the file, opened for
// libarchive's callbacks, and the encoding of names. One side is built for
// Windows, the other for POSIX systems.
namespace quenlow {

class ArchiveFile {
public:
    // Opens the file at `path` for reading, letting other readers in. Throws
    // CannotOpenError when the open fails or the path names no regular file:
    // a pipe or a device would never end, or hang the read.
    explicit ArchiveFile(const std::u16string& path);

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }

    // Reads up to `into.size()` bytes from the current offset, 0 at the end.
    // Throws an InspectError with the system's text when the read fails.
    std::size_t Read(std::span<std::uint8_t> into);

    // Moves the current offset to `offset` from the start. Throws as Read.
    void SeekTo(std::uint64_t offset);

private:
    UniqueSystemHandle file_;  // owned
    std::uint64_t size_ = 0;
};

// libarchive converts names between an archive's encoding and the calling
// thread's locale. While one of these lives, that locale's characters are
// UTF-8 on POSIX systems, whatever the process's locale: the program keeps
// C's, in which every name that is not ASCII would be lost. Windows converts
// through UTF-16 and needs nothing.
class Utf8Names {
public:
    Utf8Names();
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;
    ~Utf8Names();

private:
    void* previous_ = nullptr;  // the thread's locale before, on POSIX systems
};

}  // namespace quenlow
